// The component toolkit as both windows install it: fonts, styles, the
// colours by role, and the plugins a window asks for. Kept in one small file
// so that what the windows load first is decided in one place.
import { Quasar, type QuasarPluginOptions } from 'quasar';
import type { App } from 'vue';
import '@quasar/extras/roboto-font/roboto-font.css';
import '@quasar/extras/material-icons/material-icons.css';
import '@quasar/extras/fontawesome-v6/fontawesome-v6.css';
import 'quasar/dist/quasar.css';

export function installQuasar(app: App, plugins: QuasarPluginOptions['plugins'] = {}): App {
  return app.use(Quasar, {
    plugins,
    config: {
      brand: {
        primary: '#1976D2',
        secondary: '#26A69A',
        positive: '#21BA45',
        negative: '#C10015',
        warning: '#F2C037',
      },
    },
  });
}
