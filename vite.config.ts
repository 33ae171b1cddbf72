import { fileURLToPath, URL } from 'node:url';
import { defineConfig, type Plugin } from 'vite';
import vue from '@vitejs/plugin-vue';
import { quasar, transformAssetUrls } from '@quasar/vite-plugin';

const root = fileURLToPath(new URL('.', import.meta.url));

// The icon fonts as the pages use them: Font Awesome's solid style only
// (domain icons are solid identifiers), each font as WOFF2 alone, which
// WebKit reads. The other styles and the fallback formats would be packed
// into the program and never loaded.
const UNUSED_FONT_FACE = /@font-face\s*{[^}]*(fa-brands|fa-regular|fa-v4compatibility)[^}]*}/g;
const FALLBACK_FORMAT = /,\s*url\([^)]*\)\s*format\(["'](truetype|woff)["']\)/g;
const usedFontsOnly: Plugin = {
  name: 'tamarel-used-fonts-only',
  enforce: 'pre',
  transform(code, id) {
    if (/@quasar\/extras\/fontawesome-v6\/fontawesome-v6\.css$/.test(id)) {
      return code.replace(UNUSED_FONT_FACE, '').replace(FALLBACK_FORMAT, '');
    }
    if (/@quasar\/extras\/material-icons\/material-icons\.css$/.test(id)) return code.replace(FALLBACK_FORMAT, '');
    return undefined;
  },
};

// Both pages are built from the repository root; the embedding step serves
// "ui/index.html" as "/index.html" and keeps "/src-print/index.html".
export default defineConfig({
  root,
  base: '/',
  publicDir: 'public',
  plugins: [usedFontsOnly, vue({ template: { transformAssetUrls } }), quasar()],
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
