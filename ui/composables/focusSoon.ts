// A dialog's input takes the focus a moment after it opens: before, the
// dialog's own opening would take it back.
const FOCUS_DELAY_MS = 200;

export function focusSoon(target: () => { focus(): void } | null | undefined): void {
  setTimeout(() => target()?.focus(), FOCUS_DELAY_MS);
}
