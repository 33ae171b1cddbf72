// Fixtures of the data-layer suites.
import type { SkillsModel } from '@ui/data/types';

/** A model of `domains` domains of `mains` main skills of `skills` skills, titled by position. */
export function gridModel(domains: number, mains: number, skills: number): SkillsModel {
  return {
    title: 'Grille',
    skills: Array.from({ length: domains }, (_, d) => ({
      title: `D${d}`,
      color: `#00000${d}`,
      icon: `fa-solid fa-${d}`,
      id: `model-domain-${d}`,
      skills: Array.from({ length: mains }, (_, m) => ({
        title: `D${d}M${m}`,
        skills: Array.from({ length: skills }, (_, s) => ({ title: `D${d}M${m}S${s}` })),
      })),
    })),
  };
}
