// What the start-up sequence needs of the state store, kept in memory: the
// data layer is started with it where no page runs (suites, benchmarks).
import type { ConfigStore } from '../../../ui/data/config';
import type { Settings } from '../../../ui/data/types';

export class MemoryConfigStore implements ConfigStore {
  dataPath = '';
  constructor(public settings: Settings) {}
  setDataPath(path: string): void {
    this.dataPath = path;
  }
  setSettings(settings: Settings): void {
    this.settings = settings;
  }
}
