import { createApp } from 'vue';
import { createPinia } from 'pinia';
import { Quasar, Notify, Dialog } from 'quasar';
import '@quasar/extras/roboto-font/roboto-font.css';
import '@quasar/extras/material-icons/material-icons.css';
import '@quasar/extras/fontawesome-v6/fontawesome-v6.css';
import 'quasar/dist/quasar.css';
import { connectToHost } from './host/boot';
import App from './views/shell/App.vue';
import { installFailureNotifications } from './views/shell/failures';
import { createAppRouter } from './views/shell/router';

connectToHost();

const app = createApp(App);
installFailureNotifications(app);
app
  .use(createPinia())
  .use(createAppRouter())
  .use(Quasar, {
    plugins: { Notify, Dialog },
    config: {
      brand: {
        primary: '#1976D2',
        secondary: '#26A69A',
        positive: '#21BA45',
        negative: '#C10015',
        warning: '#F2C037',
      },
    },
  })
  .mount('#app');
