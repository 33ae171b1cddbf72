import { fileURLToPath, URL } from 'node:url';
import { defineConfig } from 'vite';
import vue from '@vitejs/plugin-vue';
import { quasar, transformAssetUrls } from '@quasar/vite-plugin';

const root = fileURLToPath(new URL('.', import.meta.url));

// Both pages are built from the repository root; the embedding step serves
// "ui/index.html" as "/index.html" and keeps "/src-print/index.html".
export default defineConfig({
  root,
  base: '/',
  publicDir: 'public',
  plugins: [vue({ template: { transformAssetUrls } }), quasar()],
  resolve: {
    alias: {
      '@ui': fileURLToPath(new URL('./ui', import.meta.url)),
      '@print': fileURLToPath(new URL('./src-print', import.meta.url)),
    },
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // Everything, fonts included, must be a file of its own: no network at run time.
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 4000,
    rollupOptions: {
      input: {
        main: fileURLToPath(new URL('./ui/index.html', import.meta.url)),
        print: fileURLToPath(new URL('./src-print/index.html', import.meta.url)),
      },
    },
  },
});
