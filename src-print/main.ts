import { createApp } from 'vue';
import { Quasar } from 'quasar';
import '@quasar/extras/roboto-font/roboto-font.css';
import '@quasar/extras/material-icons/material-icons.css';
import '@quasar/extras/fontawesome-v6/fontawesome-v6.css';
import 'quasar/dist/quasar.css';
import { connectToHost } from '@ui/host/boot';
import AppPrint from './AppPrint.vue';

connectToHost();

createApp(AppPrint).use(Quasar, {}).mount('#app');
