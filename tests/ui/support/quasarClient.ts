// Quasar's browser build, for suites that mount components: under Node the
// package would otherwise resolve to its server-rendering build.
import './quasarGlobals';

export * from 'quasar/dist/quasar.client.js';
