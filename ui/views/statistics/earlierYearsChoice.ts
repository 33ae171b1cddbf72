// Whether a pupil's statistics take in his earlier school years. The choice
// goes from one pupil to the next while the program runs, so that comparing
// pupils over their cycle takes one click, and is off again at each start:
// the pupil page is this year's, and its figures match the tree beside them.
import { ref } from 'vue';

export const includeEarlierYears = ref(false);
