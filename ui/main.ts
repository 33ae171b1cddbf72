import { createApp } from 'vue';
import { createPinia } from 'pinia';
import { Notify } from 'quasar';
import { installQuasar } from './components/quasarSetup';
import { connectToHost } from './host/boot';
import App from './views/shell/App.vue';
import { installFailureNotifications } from './views/shell/failures';
import { createAppRouter } from './views/shell/router';

// Read back by the start-up benchmark, with WebKit's own timing.
performance.mark('tamarel:script-evaluated');
connectToHost();

const app = createApp(App);
installFailureNotifications(app);
app.use(createPinia()).use(createAppRouter());
installQuasar(app, { Notify }).mount('#app');
performance.mark('tamarel:mounted');
