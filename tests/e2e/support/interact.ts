// How the end-to-end suites press, type and choose on the running program.
// WebKitWebDriver now and then drops a key or a click on a loaded machine:
// each helper checks that what it did took hold and does it again if not.
import { waitFor, type RunningApp } from './app';
import { paint, shown } from './page';

/** `text` as an XPath string literal. */
export const quote = (text: string) => (text.includes("'") ? `"${text}"` : `'${text}'`);

/** Clicks what `selector` finds once it can be clicked; an element redrawn meanwhile is found again. */
export async function click(a: RunningApp, selector: string): Promise<void> {
  for (let attempt = 0; ; attempt++) {
    try {
      const element = a.browser.$(selector);
      await clickable(a, element);
      await element.click();
      return;
    } catch (e) {
      if (attempt === 5 || !/stale/i.test(String(e))) throw e;
    }
  }
}

/** Waits up to 20 s for `element` to take a click, having the view paint now and then (see `paint`). */
async function clickable(a: RunningApp, element: ReturnType<RunningApp['browser']['$']>): Promise<void> {
  for (let round = 0; ; round++) {
    try {
      await element.waitForClickable({ timeout: 5000 });
      return;
    } catch (e) {
      if (round === 3 || !/still not clickable|still not displayed|not existing/i.test(String(e))) throw e;
      await paint(a);
    }
  }
}

/** The button whose label reads `label`, inside `scope` (an XPath) when given. */
export function button(a: RunningApp, label: string, scope = '') {
  return a.browser.$(`${scope}//button[.//span[normalize-space(.)=${quote(label)}]]`);
}

export async function press(a: RunningApp, label: string, scope = ''): Promise<void> {
  const b = button(a, label, scope);
  await clickable(a, b);
  await b.click();
}

/**
 * Does `act` until `done` holds: a click lost by the driver would otherwise
 * leave the test waiting for what it never asked. Only for actions whose
 * second time changes nothing once the first one took hold.
 */
export async function actUntil(act: () => Promise<void>, done: () => Promise<boolean>, what: string): Promise<void> {
  for (let attempt = 0; ; attempt++) {
    if (!(await done())) {
      try {
        await act();
      } catch (e) {
        // The first time took hold and the button went with the form.
        if (!(await done())) throw e;
      }
    }
    try {
      await waitFor(done, what, attempt === 2 ? 300 : 80);
      return;
    } catch (e) {
      if (attempt === 2) throw e;
    }
  }
}

/** Presses the button `label` until `done` holds (see `actUntil`). */
export function pressUntil(a: RunningApp, label: string, done: () => Promise<boolean>, what: string, scope = ''): Promise<void> {
  return actUntil(() => press(a, label, scope), done, what);
}

/** Clicks what `selector` finds until `done` holds (see `actUntil`). */
export function clickUntil(a: RunningApp, selector: string, done: () => Promise<boolean>, what: string): Promise<void> {
  return actUntil(() => click(a, selector), done, what);
}

/** The `rank`-th input or text area labelled `label`, once shown. */
export async function fieldLabelled(a: RunningApp, label: string, rank: number) {
  const selector = `//label[.//div[contains(@class,'q-field__label') and normalize-space(.)=${quote(label)}]]//*[self::input or self::textarea]`;
  // A dialog shown but still drawing its content has no such field yet.
  await waitFor(async () => (await a.browser.$$(selector).length) > rank, `the field ${label}`, 200);
  const field = (await a.browser.$$(selector))[rank];
  await field.waitForDisplayed({ timeout: 20000 });
  return field;
}

/** Replaces the text of the field labelled `label` (the `rank`-th of that label) by typing. */
export async function fill(a: RunningApp, label: string, text: string, rank = 0): Promise<void> {
  // The driver sometimes drops a key (the second of two equal keys, a space),
  // so keys go one per call and the field is typed again until it holds the text.
  // A dialog that is still opening can draw its field anew: the field is
  // found again at each attempt, and a node gone stale is one more attempt.
  let fault: unknown = null;
  for (let attempt = 0; attempt < 3; attempt++) {
    try {
      const field = await fieldLabelled(a, label, rank);
      await field.click();
      await a.browser.keys(['Control', 'a']);
      await a.browser.keys(['Delete']);
      for (const key of text) await a.browser.keys([key]);
      if ((await field.getValue()) === text) return;
      fault = null;
    } catch (e) {
      fault = e;
    }
  }
  throw fault ?? new Error(`the field ${label} did not take ${JSON.stringify(text)}`);
}

/**
 * Types `text` as fast as the driver goes, one key per call: within one call
 * the driver drops a key pressed again right after itself ("!!" gives "!"),
 * and some blanks with it.
 */
export async function typeText(a: RunningApp, text: string): Promise<void> {
  for (const key of text) await a.browser.keys(key);
}

const menuOpen = (a: RunningApp) => a.browser.execute(() => document.querySelector('.q-menu') !== null);

/**
 * Opens the drop-down list of `selector` and picks `label`, until the field
 * shows it: a click on an option still sliding in can be lost.
 */
export async function choose(a: RunningApp, selector: string, label: string): Promise<void> {
  const option = `//div[contains(@class,'q-menu')]//div[contains(@class,'q-item')][normalize-space(.)=${quote(label)}]`;
  const shows = () =>
    a.browser.execute((s: string, l: string) => (document.querySelector(s) as HTMLElement | null)?.innerText.includes(l) ?? false, selector, label);
  for (let attempt = 0; ; attempt++) {
    if (!(await menuOpen(a))) await click(a, selector);
    try {
      await click(a, option);
      await waitFor(async () => !(await menuOpen(a)), 'the menu closed', 50);
      if (await shows()) return;
    } catch (e) {
      if (attempt === 3) throw e;
      continue;
    }
    if (attempt === 3) throw new Error(`${selector} does not show ${label}`);
  }
}

/** Opens the page of the pupil `name` from the side menu. */
export async function openPupil(a: RunningApp, name: string): Promise<void> {
  const item = a.browser.$(`//a[contains(@class,'side-menu-item')][.//div[normalize-space(text())=${quote(name)}]]`);
  await clickable(a, item);
  await item.click();
  await waitFor(
    async () => (await a.browser.execute(() => (document.querySelector('.student-name') as HTMLElement | null)?.innerText.trim())) === name,
    `the page of ${name}`,
  );
}

/** Opens the settings dialog from the main menu, again if a click was lost. */
export async function openSettings(a: RunningApp): Promise<void> {
  for (let attempt = 0; ; attempt++) {
    await click(a, '.main-menu');
    try {
      await click(a, `//div[contains(@class,'menu-entry')][.//div[normalize-space(.)='Paramètres']]`);
      await shown(a, '.settings-dialog');
      // A click on the dialog while it is still sliding in can be lost for good.
      await waitFor(
        () => a.browser.execute(() => document.querySelector('.settings-dialog')?.closest('[class*="-enter-active"]') === null),
        'the settings dialog in place',
      );
      return;
    } catch (e) {
      if (attempt === 2) throw e;
    }
  }
}

/** Turns to the settings tab `label`, until its panel `panel` shows: a click can be lost. */
export async function showTab(a: RunningApp, label: string, panel: string): Promise<void> {
  const tab = `//div[contains(@class,'settings-tabs')]//div[contains(@class,'q-tab__label')][normalize-space(.)=${quote(label)}]`;
  for (let attempt = 0; ; attempt++) {
    await click(a, tab);
    try {
      await waitFor(async () => (await a.browser.$(panel).isExisting()) && a.browser.$(panel).isDisplayed(), panel, 50);
      return;
    } catch (e) {
      if (attempt === 3) throw e;
    }
  }
}

/**
 * Answers the open confirmation with its button `label`, again if the click
 * was lost. The answer may end the program (a relaunch): a window gone counts
 * as the question answered.
 */
export async function answerConfirmation(a: RunningApp, label: string): Promise<void> {
  const answered = () => a.browser.execute(() => document.querySelector('.confirm-dialog') === null).catch(() => true);
  await pressUntil(a, label, answered, `the answer ${label}`, "//div[contains(@class,'confirm-dialog')]");
}
