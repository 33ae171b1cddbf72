// One measured step, loaded afresh for every data folder (the data layer
// keeps one database per page, as the program does): a "Grande section"
// classroom is created and a pasted list of 30 pupils is added the way the
// list dialog adds it.
import { loadConfig } from '../ui/data/config';
import { defaultSettings } from '../ui/data/constants';
import { Database } from '../ui/data/Database';
import { models } from '../ui/data/models';
import { setTransport } from '../ui/host/transport';
import { createStudents, splitStudentNames } from '../ui/views/classroom/studentList';
import { startCmd } from '../tests/ui/support/cmdTransport';
import { MemoryConfigStore } from '../tests/ui/support/memoryConfigStore';
import { fillTenYears } from './tenYears';

const LIST = Array.from({ length: 30 }, (_, i) => `Élève ${String(i + 1).padStart(2, '0')}`).join('\r\n') + '\r\n';

/** A command runner in `home` with the data layer started on it, as at a program start. */
async function startOn(home: string) {
  const cmd = startCmd({ HOME: home, XDG_CONFIG_HOME: `${home}/config`, XDG_DATA_HOME: `${home}/data`, TMPDIR: home });
  setTransport(cmd);
  const store = new MemoryConfigStore(defaultSettings());
  await loadConfig(store);
  return { cmd, database: await Database.get() };
}

/** Makes the home's data folder hold ten archived years; completes with their pupil-skill rows. */
export async function prepareTenYears(home: string, lastYear: number): Promise<number> {
  const { cmd, database } = await startOn(home);
  try {
    return await fillTenYears(database, lastYear);
  } finally {
    await cmd.close();
  }
}

/** Milliseconds from "Créer" to the last of the 30 pupils created. */
export async function timeStudentList(home: string, year: number): Promise<number> {
  const { cmd, database } = await startOn(home);
  try {
    const classroom = await database.createClassroom('Grande section', year, models['Grande section']);
    const names = splitStudentNames(LIST);
    const start = performance.now();
    await createStudents(database, classroom, names);
    const elapsed = performance.now() - start;
    const created = await database.getStudents(classroom);
    if (created.length !== 30) throw new Error(`${created.length} pupils created instead of 30`);
    return elapsed;
  } finally {
    await cmd.close();
  }
}
