declare module 'quasar/dist/quasar.client.js' {
  export * from 'quasar';
}
