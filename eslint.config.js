// Lint for the pages, the tests and the tools: the recommended JavaScript,
// TypeScript and Vue rules, and the layers of the page side kept by
// `no-restricted-imports` so that a wrong-way import fails `make lint`.
import js from '@eslint/js';
import tseslint from 'typescript-eslint';
import pluginVue from 'eslint-plugin-vue';
import globals from 'globals';

// An import of one of `folders` under ui/, written relative to a file of a
// folder directly under ui/ or through the alias.
const uiFolder = (folders) => `^(?:\\.\\./|@ui/)(?:${folders.join('|')})(?:/|$)`;
const printPages = '^(?:@print(?:/|$)|(?:\\.\\./)+src-print(?:/|$))';

// Each layer may use those below it only: host < data < state < views.
// Components and composables serve the views; components also serve the print page.
const layers = [
  { files: ['ui/host/**'], above: ['data', 'state', 'views', 'components', 'composables'] },
  { files: ['ui/data/**'], above: ['state', 'views', 'components', 'composables'] },
  { files: ['ui/state/**'], above: ['views', 'components', 'composables'] },
  { files: ['ui/composables/**'], above: ['views', 'components'] },
  { files: ['ui/components/**'], above: ['views'] },
];

const restrict = (patterns) => ({ 'no-restricted-imports': ['error', { patterns }] });

export default tseslint.config(
  { ignores: ['dist/**', 'build/**', 'build-*/**', 'node_modules/**', 'public/**', 'scripts/**'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  ...pluginVue.configs['flat/recommended'],
  {
    files: ['**/*.vue'],
    languageOptions: { parserOptions: { parser: tseslint.parser } },
  },
  {
    languageOptions: {
      ecmaVersion: 'latest',
      sourceType: 'module',
      globals: { ...globals.browser, ...globals.node },
    },
    rules: {
      // The toolkit's own components are written as they are documented.
      'vue/multi-word-component-names': 'off',
      // Template layout is left to the author, as is the layout of the scripts.
      'vue/max-attributes-per-line': 'off',
      'vue/singleline-html-element-content-newline': 'off',
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
    },
  },
  ...layers.map(({ files, above }) => ({
    files,
    rules: restrict([
      { regex: uiFolder(above), message: `This layer may not use ${above.join(', ')}.` },
      { regex: printPages, message: 'Only the print page uses src-print.' },
    ]),
  })),
  {
    files: ['ui/views/**', 'ui/main.ts'],
    rules: restrict([{ regex: printPages, message: 'Only the print page uses src-print.' }]),
  },
  {
    // The print window knows the host wrappers, the shared components, the
    // print contract and the months and icons both windows share; never the
    // database, the state store or the screens.
    files: ['src-print/**'],
    rules: restrict([
      {
        regex: '^(?:@ui/|(?:\\.\\./)+ui/)(?!host/|components/|data/printContract$|data/domainsAndMonths$)',
        message: 'The print page uses only ui/host, ui/components, ui/data/printContract and ui/data/domainsAndMonths.',
      },
    ]),
  },
);
