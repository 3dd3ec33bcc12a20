import { describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { leastUsedColor } from './projects';
import * as groups from './projectGroups';
import { PROJECT_COLORS, Workspace, type Project, type ProjectSection } from './workspace';
import { useFreshWorkspace } from './testing/freshWorkspace';

let ws: Workspace;
useFreshWorkspace(Date.parse('2025-05-01T10:00:00.000Z'), (fresh) => (ws = fresh));

const names = (sections: ProjectSection[]): Array<[string | undefined, string[]]> =>
  sections.map((section) => [section.group, section.projects.map((p) => p.name)]);

function projectsNamed(...list: string[]): Project[] {
  return list.map((name) => ws.createProject({ name }));
}

describe('createProject', () => {
  it('trims the name, defaults a blank one and appends after every project', () => {
    const a = ws.createProject({ name: '  Home  ' });
    const b = ws.createProject({ name: '   ' });
    ws.trashProject(b.id);
    const c = ws.createProject({ color: 'custom', order: 7 });
    const d = ws.createProject();
    expect([a, b, c, d].map((p) => [p.name, p.order])).toEqual([
      ['Home', 0],
      ['Project', 1024],
      ['Project', 7],
      ['Project', 2048],
    ]);
    expect(c.color).toBe('custom');
  });

  it('chooses among the least used colours of projects outside the trash', () => {
    const used = (colors: string[], trashed: string[] = []): Project[] =>
      [...colors.map((color) => ({ color })), ...trashed.map((color) => ({ color, deletedAt: 'x' }))].map(
        (p, i) => ({ id: String(i), name: 'p', order: i, ...p }),
      );
    const allButTeal = PROJECT_COLORS.filter((c) => c !== 'mist-teal');
    expect(leastUsedColor(used([...allButTeal]))).toBe('mist-teal');
    expect(leastUsedColor(used([...allButTeal, 'mist-teal'], ['mist-blue']), () => 0)).toBe('mist-blue');
    expect(leastUsedColor(used([...allButTeal, 'unknown']), () => 0.99)).toBe('mist-teal');
    expect(leastUsedColor(used([...PROJECT_COLORS, 'mist-rose']), () => 0.99)).toBe('mist-teal');
    expect(leastUsedColor(used([...PROJECT_COLORS, 'mist-rose']), () => 0)).toBe('mist-blue');
  });
});

describe('project cascades', () => {
  function projectWithTasks() {
    const P = ws.createProject({ name: 'P' });
    const root = ws.createTask({ projectId: P.id });
    const sub = ws.createTask({ parentId: root.id });
    const loose = ws.createTask({ projectId: P.id });
    return { P, root, sub, loose };
  }

  it('archives and unarchives the project with every task', () => {
    const { P, root, sub, loose } = projectWithTasks();
    ws.archiveProject(P.id);
    const stamp = '2025-05-01T10:00:00.000Z';
    expect([P, root, sub, loose].map((r) => (ws.getProject(r.id) ?? ws.getTask(r.id))?.archivedAt)).toEqual([stamp, stamp, stamp, stamp]);
    ws.unarchiveProject(P.id);
    expect(ws.projectTasks(P.id).filter((t) => t.archivedAt)).toEqual([]);
    expect(ws.getProject(P.id)?.archivedAt).toBeUndefined();
  });

  it('restores every task, including one trashed alone before the project', () => {
    const { P, loose } = projectWithTasks();
    ws.trashTask(loose.id);
    vi.setSystemTime(Date.parse('2025-05-02T10:00:00.000Z'));
    ws.trashProject(P.id);
    ws.restoreProject(P.id);
    expect(ws.projectTasks(P.id).filter((t) => t.deletedAt)).toEqual([]);
    expect(ws.getProject(P.id)?.deletedAt).toBeUndefined();
  });

  it('purges only a trashed project, with its tasks and note links', () => {
    const { P, root } = projectWithTasks();
    const note = ws.createNote();
    ws.updateNote(note.id, { linkedTaskId: root.id });
    ws.purgeProject(P.id);
    expect(ws.getProject(P.id)).toBeDefined();
    ws.trashProject(P.id);
    ws.purgeProject(P.id);
    expect([ws.getProject(P.id), ws.listTasks()]).toEqual([undefined, []]);
    expect(ws.getNote(note.id)?.linkedTaskId).toBeUndefined();
  });

  it('updates a project without stamping and lists tasks by order', () => {
    const { P } = projectWithTasks();
    ws.updateProject(P.id, { name: 'Renamed', group: 'G' });
    ws.updateProject(P.id, { group: undefined });
    expect(ws.getProject(P.id)).toEqual({ ...P, name: 'Renamed' });
    expect(ws.projectTasks(P.id).map((t) => t.order)).toEqual([0, 0, 1024]);
  });
});

describe('project sections', () => {
  it('shows ungrouped projects first, then groups in order of their first project', () => {
    const [a, b, c, d, e] = projectsNamed('a', 'b', 'c', 'd', 'e') as [Project, Project, Project, Project, Project];
    ws.updateProject(a.id, { group: 'Y' });
    ws.updateProject(c.id, { group: 'X' });
    ws.updateProject(d.id, { group: 'Y' });
    ws.archiveProject(e.id);
    expect(names(ws.projectSections())).toEqual([
      [undefined, ['b']],
      ['Y', ['a', 'd']],
      ['X', ['c']],
    ]);
    expect(b.group).toBeUndefined();
  });

  it('starting a group at the third of five splits there, and removing it restores the list', () => {
    const list = projectsNamed('p1', 'p2', 'p3', 'p4', 'p5');
    ws.startProjectGroup((list[2] as Project).id, '  Work ');
    expect(names(ws.projectSections())).toEqual([
      [undefined, ['p1', 'p2']],
      ['Work', ['p3', 'p4', 'p5']],
    ]);
    expect(ws.listProjects().map((p) => [p.order, p.group])).toEqual([
      [1024, undefined],
      [2048, undefined],
      [3072, 'Work'],
      [4096, 'Work'],
      [5120, 'Work'],
    ]);
    ws.removeProjectGroup('Work');
    expect(names(ws.projectSections())).toEqual([[undefined, ['p1', 'p2', 'p3', 'p4', 'p5']]]);
    expect(ws.listProjects().every((p) => !ws.projects.get(p.id)?.has('group'))).toBe(true);
  });

  it('removing a group hands its projects to the group above', () => {
    const list = projectsNamed('a', 'b', 'c', 'd');
    ws.startProjectGroup((list[1] as Project).id, 'G');
    ws.startProjectGroup((list[3] as Project).id, 'H');
    ws.removeProjectGroup('H');
    expect(names(ws.projectSections())).toEqual([
      [undefined, ['a']],
      ['G', ['b', 'c', 'd']],
    ]);
  });

  it('moves a project beside a target into its group', () => {
    const [a, b, c] = projectsNamed('a', 'b', 'c') as [Project, Project, Project];
    ws.startProjectGroup(c.id, 'G');
    ws.moveProjectTo(a.id, c.id, 'after');
    expect(names(ws.projectSections())).toEqual([
      [undefined, ['b']],
      ['G', ['c', 'a']],
    ]);
    ws.moveProjectTo(b.id, c.id, 'before');
    expect(names(ws.projectSections())).toEqual([['G', ['b', 'c', 'a']]]);
    const before = Y.encodeStateAsUpdate(ws.doc);
    ws.moveProjectTo(b.id, b.id, 'after');
    expect(Y.encodeStateAsUpdate(ws.doc)).toEqual(before);
  });

  it('renames a group, merging with an existing one of the new name; a blank name ungroups', () => {
    const list = projectsNamed('a', 'b', 'c', 'd');
    ws.startProjectGroup((list[1] as Project).id, 'G');
    ws.startProjectGroup((list[3] as Project).id, 'H');
    ws.renameProjectGroup('H', ' G ');
    expect(names(ws.projectSections())).toEqual([
      [undefined, ['a']],
      ['G', ['b', 'c', 'd']],
    ]);
    ws.renameProjectGroup('G', '  ');
    expect(names(ws.projectSections())).toEqual([[undefined, ['a', 'b', 'c', 'd']]]);
  });

  it('leaves projects outside the sections alone when writing them back', () => {
    const [a, b] = projectsNamed('a', 'b') as [Project, Project];
    ws.updateProject(b.id, { group: 'Old', order: 99 });
    ws.archiveProject(b.id);
    ws.startProjectGroup(a.id, 'New');
    expect(ws.getProject(b.id)).toMatchObject({ group: 'Old', order: 99 });
  });
});

describe('section merging (pure)', () => {
  const p = (name: string): Project => ({ id: name, name, color: 'mist-blue', order: 0 });
  it.each([
    {
      name: 'ungrouped gather first, equal names join at the first, empty sections go',
      sections: [
        { group: 'A', projects: [p('1')] },
        { projects: [p('2')] },
        { group: 'B', projects: [] },
        { group: 'A', projects: [p('3')] },
        { projects: [p('4')] },
      ],
      merged: [
        [undefined, ['2', '4']],
        ['A', ['1', '3']],
      ],
    },
    { name: 'nothing', sections: [], merged: [] },
  ])('$name', ({ sections, merged }) => {
    expect(names(groups.mergeSectionNames(sections))).toEqual(merged);
  });

  it.each([
    ['a blank group name', () => groups.startProjectGroup([{ projects: [p('1')] }], '1', '  ')],
    ['an unknown project', () => groups.startProjectGroup([{ projects: [p('1')] }], '9', 'G')],
    ['an unknown group to remove', () => groups.removeProjectGroup([{ projects: [p('1')] }], 'G')],
    ['an unknown target', () => groups.moveProjectTo([{ projects: [p('1')] }], '1', '9', 'before')],
  ])('changes nothing for %s', (_, run) => {
    expect(run()).toBeNull();
  });
});
