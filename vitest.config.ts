import { fileURLToPath, URL } from 'node:url';
import { defineConfig } from 'vitest/config';
import vue from '@vitejs/plugin-vue';

const alias = {
  '@ui': fileURLToPath(new URL('./ui', import.meta.url)),
  '@print': fileURLToPath(new URL('./src-print', import.meta.url)),
};

export default defineConfig({
  test: {
    projects: [
      {
        plugins: [vue()],
        resolve: { alias },
        test: {
          name: 'ui',
          include: ['tests/ui/**/*.test.ts'],
          environment: 'node',
          testTimeout: 30000,
        },
      },
      {
        resolve: { alias },
        test: {
          // The command runner under hostile calls and kills; each file starts its own.
          name: 'resilience',
          include: ['tests/resilience/**/*.test.ts'],
          environment: 'node',
          testTimeout: 600000,
          fileParallelism: false,
        },
      },
      {
        resolve: { alias },
        test: {
          name: 'e2e',
          include: ['tests/e2e/**/*.test.ts'],
          globalSetup: ['tests/e2e/support/globalSetup.ts'],
          environment: 'node',
          // A walk through several screens takes two minutes on a loaded
          // machine; each step's own wait still fails fast on a fault.
          testTimeout: 300000,
          hookTimeout: 120000,
          // One program under Xvfb at a time: the machine has two cores.
          fileParallelism: false,
        },
      },
    ],
  },
});
