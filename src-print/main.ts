import { createApp } from 'vue';
import { Notify } from 'quasar';
import { installQuasar } from '@ui/components/quasarSetup';
import { connectToHost } from '@ui/host/boot';
import AppPrint from './AppPrint.vue';
import './print.css';

connectToHost();

installQuasar(createApp(AppPrint), { Notify }).mount('#app');
