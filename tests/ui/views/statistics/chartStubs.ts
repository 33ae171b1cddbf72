// The charts as the statistics suites see them: the test page has no canvas
// for Chart.js to draw on, and what the views hand to a chart is what counts.
import { defineComponent, h, type PropType } from 'vue';

const stub = (name: string) =>
  defineComponent({
    name,
    props: { data: { type: Object as PropType<unknown>, required: true }, options: { type: Object as PropType<unknown>, default: () => ({}) } },
    setup: () => () => h('canvas', { class: 'chart-stub' }),
  });

export const Bar = stub('Bar');
export const Radar = stub('Radar');
