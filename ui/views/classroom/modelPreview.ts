// The preview of a skills model in the creation assistant: its title as the
// root, then its domains, main skills and skills, each labelled by its title.
import type { SkillsModel } from '../../data/types';

export interface PreviewNode {
  /** The root's key is the model's title; below it, the path of ranks, so that repeated titles stay apart. */
  key: string;
  label: string;
  children: PreviewNode[];
}

interface Titled {
  title: string;
  skills?: Titled[];
}

/** The key of the preview's root: expanding it shows the domains. */
export function previewRootKey(model: SkillsModel): string {
  return model.title;
}

export function previewTree(model: SkillsModel): PreviewNode[] {
  const node = (key: string, entry: Titled): PreviewNode => ({
    key,
    label: entry.title,
    children: (entry.skills ?? []).map((child, rank) => node(`${key}/${rank}`, child)),
  });
  return [node(previewRootKey(model), model)];
}
