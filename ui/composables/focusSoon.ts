// A dialog's input takes the focus a moment after it opens, or after a
// drop-down list closes: before, the dialog or the list would take it back.
const FOCUS_DELAY_MS = 200;

export function focusSoon(target: () => { focus(): void } | null | undefined): void {
  setTimeout(() => target()?.focus(), FOCUS_DELAY_MS);
}

/** The same, with the field's whole text selected, so that typing replaces it. */
export function selectSoon(target: () => { focus(): void; select(): void } | null | undefined): void {
  setTimeout(() => {
    const field = target();
    field?.focus();
    field?.select();
  }, FOCUS_DELAY_MS);
}
