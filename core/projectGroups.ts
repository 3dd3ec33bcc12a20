import type { Id } from './ids';
import { isLive, type Project, type ProjectSection } from './model';
import { byOrder, ORDER_STEP } from './order';

export type ProjectPosition = 'before' | 'after';

/** Where a project stands once sections are written back. */
export interface ProjectPlacement {
  id: Id;
  order: number;
  group?: string;
}

function groupOf(project: Project): string | undefined {
  return typeof project.group === 'string' && project.group !== '' ? project.group : undefined;
}

function section(group: string | undefined, projects: Project[]): ProjectSection {
  return group === undefined ? { projects } : { group, projects };
}

/**
 * The live projects as shown: one leading section of ungrouped projects (when there are any),
 * then one per group in the order each group's first project appears.
 */
export function projectSections(projects: readonly Project[]): ProjectSection[] {
  const live = projects.filter(isLive).sort(byOrder);
  const ungrouped = live.filter((project) => groupOf(project) === undefined);
  const groups = new Map<string, Project[]>();
  for (const project of live) {
    const group = groupOf(project);
    if (group === undefined) continue;
    const members = groups.get(group);
    if (members) members.push(project);
    else groups.set(group, [project]);
  }
  const sections = [...groups].map(([group, members]) => section(group, members));
  return ungrouped.length > 0 ? [section(undefined, ungrouped), ...sections] : sections;
}

/** Ungrouped projects gather into one leading section; equal names join at the first; empties go. */
export function mergeSectionNames(sections: readonly ProjectSection[]): ProjectSection[] {
  const ungrouped: Project[] = [];
  const groups = new Map<string, Project[]>();
  for (const { group, projects } of sections) {
    if (group === undefined) {
      ungrouped.push(...projects);
      continue;
    }
    const members = groups.get(group);
    if (members) members.push(...projects);
    else groups.set(group, [...projects]);
  }
  const merged = [section(undefined, ungrouped), ...[...groups].map(([group, members]) => section(group, members))];
  return merged.filter((entry) => entry.projects.length > 0);
}

function findSection(sections: readonly ProjectSection[], projectId: Id): number {
  return sections.findIndex((entry) => entry.projects.some((project) => project.id === projectId));
}

/**
 * Splits the project's section at the project: it and the projects after it form the new group.
 * Null when nothing changes.
 */
export function startProjectGroup(sections: readonly ProjectSection[], projectId: Id, name: string): ProjectSection[] | null {
  const group = name.trim();
  const at = findSection(sections, projectId);
  if (group === '' || at < 0) return null;
  const { group: current, projects } = sections[at] as ProjectSection;
  const split = projects.findIndex((project) => project.id === projectId);
  return mergeSectionNames([
    ...sections.slice(0, at),
    section(current, projects.slice(0, split)),
    section(group, projects.slice(split)),
    ...sections.slice(at + 1),
  ]);
}

/** Moves a project beside the target, taking the target's group; null when nothing changes. */
export function moveProjectTo(
  sections: readonly ProjectSection[],
  projectId: Id,
  targetId: Id,
  position: ProjectPosition,
): ProjectSection[] | null {
  if (projectId === targetId) return null;
  const from = findSection(sections, projectId);
  if (from < 0 || findSection(sections, targetId) < 0) return null;
  const moving = (sections[from] as ProjectSection).projects.find((project) => project.id === projectId) as Project;
  const without = sections.map((entry) =>
    section(entry.group, entry.projects.filter((project) => project.id !== projectId)),
  );
  const target = without[findSection(without, targetId)] as ProjectSection;
  const index = target.projects.findIndex((project) => project.id === targetId);
  target.projects.splice(position === 'before' ? index : index + 1, 0, moving);
  return without.filter((entry) => entry.projects.length > 0);
}

/** Every section with the old name takes the new one (none when blank). */
export function renameProjectGroup(sections: readonly ProjectSection[], from: string, to: string): ProjectSection[] | null {
  if (!sections.some((entry) => entry.group === from)) return null;
  const name = to.trim() === '' ? undefined : to.trim();
  return mergeSectionNames(sections.map((entry) => (entry.group === from ? section(name, entry.projects) : entry)));
}

/**
 * The group's first section takes the group of the section above it, so its projects rejoin the
 * section they were split from: the undo of starting a group.
 */
export function removeProjectGroup(sections: readonly ProjectSection[], name: string): ProjectSection[] | null {
  const at = sections.findIndex((entry) => entry.group === name);
  if (at < 0) return null;
  const above = sections[at - 1]?.group;
  return mergeSectionNames(
    sections.map((entry, i) => (i === at ? section(above, entry.projects) : entry)),
  );
}

/** Numbers every project in display order across all sections, with its section's group. */
export function sectionPlacements(sections: readonly ProjectSection[]): ProjectPlacement[] {
  const placements: ProjectPlacement[] = [];
  for (const { group, projects } of sections) {
    for (const project of projects) {
      const order = (placements.length + 1) * ORDER_STEP;
      placements.push(group === undefined ? { id: project.id, order } : { id: project.id, order, group });
    }
  }
  return placements;
}
