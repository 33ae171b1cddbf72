// The build-time flags that Quasar's browser build expects from the bundler.
const flags = globalThis as Record<string, unknown>;
flags.__QUASAR_SSR__ = false;
flags.__QUASAR_SSR_SERVER__ = false;
flags.__QUASAR_SSR_CLIENT__ = false;
flags.__QUASAR_SSR_PWA__ = false;
