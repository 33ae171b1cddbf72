// What the pupil page shows of an earlier school year: its validated skills
// under their domain, in the order of that year's tree.
import type { SkillNode } from '../../data/types';

export interface EarlierSkill {
  id: string;
  title: string;
  month: string;
  comment: string;
  /** Relative to the data folder; empty when none. */
  picture: string;
}

export interface EarlierDomain {
  id: string;
  title: string;
  color: string;
  icon: string;
  skills: EarlierSkill[];
}

/** The domains that hold a validated skill, each with those skills only. */
export function validatedByDomain(tree: readonly SkillNode[]): EarlierDomain[] {
  return tree
    .map((domain) => ({
      id: domain.id,
      title: domain.title,
      color: domain.color ?? '',
      icon: domain.icon ?? '',
      skills: (domain.skills ?? [])
        .flatMap((main) => main.skills ?? [])
        .filter((skill) => skill.valid === true)
        .map((skill) => ({
          id: skill.id,
          title: skill.title,
          month: skill.obtainingMonth ?? '',
          comment: skill.comment ?? '',
          picture: skill.picture ?? '',
        })),
    }))
    .filter((domain) => domain.skills.length > 0);
}

/** An assessment worth showing: some text once its markup is set aside. */
export function hasAssessment(html: string | null): boolean {
  return (html ?? '').replace(/<[^>]*>|&nbsp;|\s/g, '') !== '';
}
