import { describe, expect, test } from 'vitest';
import { useAppProcess, type AppProcess } from './testing/appProcess';

type Store = AppProcess['store'];

const app = useAppProcess();

async function start() {
  const running = await app.start();
  return { ...running, tasks: await import('./noteTasks') };
}

async function noteWith(store: Store, text: string): Promise<string> {
  const note = store.workspace.createNote({ title: 'old title' });
  await store.withNoteBody(note.id, (body) => body.insert(0, text));
  return note.id;
}

const read = (store: Store, id: string) => store.withNoteBody(id, (text) => text.toString());

describe('toggleMarkdownTask', () => {
  test('flips exactly the marker, and title and index follow while the lease holds the body', async () => {
    const { store, index, tasks } = await start();
    const id = await noteWith(store, '- [ ] Shopping 😀\n  - [X] milk\nend');
    expect(await tasks.toggleMarkdownTask(id, 1)).toBe(true);
    expect(await read(store, id)).toBe('- [ ] Shopping 😀\n  - [ ] milk\nend');
    expect(store.workspace.getNote(id)?.title).toBe('Shopping 😀');
    expect(index.indexedText(id)).toBe('- [ ] Shopping 😀\n  - [ ] milk\nend');
    expect(await tasks.toggleMarkdownTask(id, 0)).toBe(true);
    expect(await read(store, id)).toBe('- [x] Shopping 😀\n  - [ ] milk\nend');
  });

  test.each([[2], [9], [-1]])('line %i that is not a checkbox gives false and changes nothing', async (line) => {
    const { store, tasks } = await start();
    const id = await noteWith(store, '- [ ] a\n- [ ] b\nplain');
    expect(await tasks.toggleMarkdownTask(id, line)).toBe(false);
    expect(await read(store, id)).toBe('- [ ] a\n- [ ] b\nplain');
  });
});

describe('moveMarkdownTasksToTree', () => {
  test('moves a nested list whole, keeping nesting and states, and updates title and index', async () => {
    const { store, index, tasks } = await start();
    const id = await noteWith(store, 'Intro\n- [ ] parent\n  - [x] child\nafter');
    expect(await tasks.moveMarkdownTasksToTree(id)).toBe(2);
    const created = store.workspace.listTasks();
    const parent = created.find((task) => task.title === 'parent')!;
    expect(created.find((task) => task.title === 'child')).toMatchObject({ parentId: parent.id, status: 'done' });
    expect(await read(store, id)).toBe('Intro\nafter');
    expect(store.workspace.getNote(id)?.title).toBe('Intro');
    expect(index.indexedText(id)).toBe('Intro\nafter');
  });

  test('only the selected child becomes a root task under the linked task, and only its line goes', async () => {
    const { store, tasks } = await start();
    const linked = store.workspace.createTask({ title: 'Linked' });
    const id = await noteWith(store, '- [ ] parent\n  - [ ] child');
    store.workspace.updateNote(id, { linkedTaskId: linked.id });
    expect(await tasks.moveMarkdownTasksToTree(id, new Set([1]))).toBe(1);
    expect(store.workspace.listTasks().find((task) => task.title === 'child')?.parentId).toBe(linked.id);
    expect(await read(store, id)).toBe('- [ ] parent');
  });

  test.each([
    ['three levels of checkboxes', '- [ ] a\n  - [ ] b\n    - [ ] c', false],
    ['a nested pair under a linked task', '- [ ] a\n  - [ ] b', true],
  ])('%s is refused before anything is written', async (_name, text, link) => {
    const { store, tasks } = await start();
    const id = await noteWith(store, text);
    if (link) store.workspace.updateNote(id, { linkedTaskId: store.workspace.createTask({ title: 'L' }).id });
    const before = store.workspace.listTasks().length;
    expect(await tasks.moveMarkdownTasksToTree(id)).toBe(0);
    expect(store.workspace.listTasks()).toHaveLength(before);
    expect(await read(store, id)).toBe(text);
  });

  test('a linked task in a trashed project is refused whole', async () => {
    const { store, tasks } = await start();
    const project = store.workspace.createProject({ name: 'P' });
    const linked = store.workspace.createTask({ title: 'L', projectId: project.id });
    // Trashed by another device after the task was linked: only the project record carries it.
    store.workspace.transact(() => store.workspace.projects.get(project.id)!.set('deletedAt', new Date().toISOString()));
    const id = await noteWith(store, '- [ ] a');
    store.workspace.updateNote(id, { linkedTaskId: linked.id });
    const before = store.workspace.listTasks().length;
    expect(await tasks.moveMarkdownTasksToTree(id)).toBe(0);
    expect(store.workspace.listTasks()).toHaveLength(before);
    expect(await read(store, id)).toBe('- [ ] a');
  });

  test('no checkbox lines: nothing happens', async () => {
    const { store, tasks } = await start();
    const id = await noteWith(store, 'plain\n- item');
    expect(await tasks.moveMarkdownTasksToTree(id)).toBe(0);
    expect(await tasks.moveMarkdownTasksToTree('missing')).toBe(0);
  });
});
