import { describe, expect, test } from 'vitest';
import type { NoteMeta, Project, Task } from './model';
import { buildMarkdownExport, markdownExportFolderName, noteStamp, projectsMarkdown, tasksMarkdown, type ExportNote } from './markdownExport';
import { prepareMarkdownImportFile } from './markdownImport';

function note(id: string, created: string, fields: Partial<NoteMeta> = {}, body = `# ${id}\n`): ExportNote {
  return { meta: { id, title: id, tags: [], created, updated: created, ...fields }, body };
}

function task(id: string, order: number, fields: Partial<Task> = {}): Task {
  return { id, title: id, kind: 'task', status: 'todo', order, created: '2026-01-01T00:00:00.000Z', updated: '2026-01-01T00:00:00.000Z', ...fields };
}

const project = (id: string, name: string, order: number, fields: Partial<Project> = {}): Project => ({ id, name, color: '', order, ...fields });

describe('note files', () => {
  test('notes go to the folder of their state, named by their UTC creation second, numbered when they share it', () => {
    const files = buildMarkdownExport(
      {
        notes: [
          note('A', '2026-03-04T05:06:07.100Z'),
          note('B', '2026-03-04T05:06:07.900Z'),
          note('C', '2026-03-04T05:06:07.500Z'),
          note('D', '2026-03-04T05:06:07.000Z', { archived: true }),
          note('E', '2026-03-04T05:06:07.000Z', { archived: true, deletedAt: '2026-05-01T00:00:00.000Z' }),
          note('../x:y', 'not a time'),
        ],
        tasks: [],
        projects: [],
        canvases: [],
      },
      new Date('2026-06-01T00:00:00.000Z'),
    );
    expect(files.map((file) => file.path)).toEqual([
      'notes/active/20260304050607.md',
      'notes/active/20260304050607-2.md',
      'notes/active/20260304050607-3.md',
      'notes/archive/20260304050607.md',
      'notes/trash/20260304050607.md',
      'notes/active/___x_y.md',
      'tasks.md',
      'projects.md',
      'canvases.json',
      'manifest.json',
    ]);
    const manifest = JSON.parse(files.at(-1)!.content);
    expect(manifest).toMatchObject({ format: 'zeku-markdown-export', version: 1, exportedAt: '2026-06-01T00:00:00.000Z' });
    expect(manifest.notePaths).toEqual({
      A: 'notes/active/20260304050607.md',
      B: 'notes/active/20260304050607-2.md',
      C: 'notes/active/20260304050607-3.md',
      D: 'notes/archive/20260304050607.md',
      E: 'notes/trash/20260304050607.md',
      '../x:y': 'notes/active/___x_y.md',
    });
    expect(manifest.notes.map((meta: NoteMeta) => meta.id)).toEqual(['A', 'B', 'C', 'D', 'E', '../x:y']);
    expect(files.at(-1)!.content.endsWith('}\n')).toBe(true);
    expect(files.at(-2)!.content).toBe('[]\n');
  });

  test('a note file is its frontmatter in the fixed order, an empty line, then the body unchanged', () => {
    const body = '---\nown: block\n---\n# Заголовок 😀\n[[Other|alias]] text';
    const [file] = buildMarkdownExport({
      notes: [note('N1', '2026-01-02T03:04:05.000Z', { tags: ['work/zeku', 'қазақ'], pinned: false, archived: true, deletedAt: '2026-02-01T00:00:00.000Z', updated: '2026-01-03T00:00:00.000Z' }, body)],
      tasks: [],
      projects: [],
      canvases: [],
    });
    expect(file!.content).toBe(
      '---\nid: N1\ncreated: 2026-01-02T03:04:05.000Z\nupdated: 2026-01-03T00:00:00.000Z\ntags: [work/zeku, қазақ]\npinned: false\narchived: true\ndeletedAt: 2026-02-01T00:00:00.000Z\n---\n\n' + body,
    );
  });

  test.each([
    ['2026-12-31T23:59:59.999Z', '20261231235959'],
    ['0999-01-01T00:00:00.000Z', '09990101000000'],
    ['', ''],
  ])('the stamp of %s', (created, expected) => {
    expect(noteStamp({ id: '01J/?*é', created })).toBe(expected || '01J____');
  });
});

describe('tasks.md and projects.md', () => {
  test('the tree by section, with details; a subtask archived under an active parent is an archive root', () => {
    const tasks = [
      task('p', 2, { title: '  Parent \n task ', due: '2026-05-01', projectId: 'pr' }),
      task('c2', 2, { parentId: 'p', status: 'done' }),
      task('c1', 1, { parentId: 'p', title: '', projectId: 'gone' }),
      task('g', 1, { parentId: 'c1', kind: 'cycle', cycle: { label: 'day', count: 3 } }),
      task('first', 1),
      task('arch', 5, { parentId: 'p', archivedAt: '2026-01-01T00:00:00.000Z', status: 'done' }),
      task('orphan', 7, { parentId: 'missing' }),
    ];
    expect(tasksMarkdown(tasks, [project('pr', 'Home', 0)])).toBe(
      [
        '# Задачи',
        '',
        '## Активные',
        '',
        '- [ ] first',
        '',
        '- [ ] Parent task — срок 2026-05-01 · Home',
        '  - [ ] Без названия — неизвестный проект',
        '    - [ ] g — цикл: day × 3',
        '  - [x] c2',
        '',
        '- [ ] orphan',
        '',
        '## Архив',
        '',
        '- [x] arch',
        '',
        '## Корзина',
        '',
        '_Пусто._',
        '',
      ].join('\n'),
    );
  });

  test('no tasks at all gives three empty sections and one final line break', () => {
    const text = tasksMarkdown([], []);
    expect(text).toBe('# Задачи\n\n## Активные\n\n_Пусто._\n\n## Архив\n\n_Пусто._\n\n## Корзина\n\n_Пусто._\n');
  });

  test('projects of every state by order, with their colour; none gives two lines', () => {
    expect(projectsMarkdown([])).toBe('# Проекты\n_Пусто._\n');
    const projects = [project('b', 'Second\nline', 2, { color: 'mist-blue', archivedAt: 'x' }), project('a', 'First', 1), project('c', 'Gone', 3, { deletedAt: 'y' })];
    expect(projectsMarkdown(projects)).toBe('# Проекты\n\n- First\n- Second line — mist-blue\n- Gone\n');
  });
});

describe('the container folder name', () => {
  const time = new Date(2026, 0, 2, 3, 4, 5);
  test.each([
    ['a/b:c.', 'a b c'],
    ['Мои заметки', 'Мои заметки'],
    ['..', 'Zeku'],
    ['  . . ', 'Zeku'],
    ['x\u0000y\u001fz\u007f', 'x y z'],
    ['a\\b*?"<>|c', 'a b c'],
    ['CON', 'CON'],
    ['tab\tand\nline', 'tab and line'],
    ['', 'Zeku'],
  ])('%j becomes %j followed by the dash, the local date and time', (name, expected) => {
    const folder = markdownExportFolderName(name, time);
    expect(folder).toBe(`${expected} — 2026-01-02 03-04-05`);
    expect(folder).not.toMatch(/[\\/:*?"<>|\u0000-\u001f]/);
  });
});

describe('prepareMarkdownImportFile', () => {
  test.each<[string, string, string, string, string[]]>([
    ['the folder becomes one tag after the frontmatter tags', 'Work/Plans/q3.md', '---\ntags: [x]\n---\n', 'q3', ['x', 'Work/Plans']],
    ['a title from the body wins over the file name', 'Work/Plans/q3.md', '---\ntags: [x]\n---\n# Quarter', 'Quarter', ['x', 'Work/Plans']],
    ['a file at the top gets only its own tags', 'Note.MD', '---\ntags:\n  - a\n  - b\n---\nText [[Other]]', 'Text Other', ['a', 'b']],
    ['duplicates keep their first place', 'a/b/x.md', '---\ntags: [a/b, c, a/b]\n---\nbody', 'body', ['a/b', 'c']],
    ['no frontmatter and an empty file', 'Дневник/2026/пусто.md', '', 'пусто', ['Дневник/2026']],
    ['a name ending in .md.md loses only the last', 'x.md.md', '  \n', 'x.md', []],
    ['exported fields are not carried', 'notes/active/20260101000000.md', '---\nid: OLD\ncreated: 2020-01-01\npinned: true\ntags: [t]\n---\n\n# Title\nbody', 'Title', ['t', 'notes/active']],
  ])('%s', (_name, path, content, title, tags) => {
    const prepared = prepareMarkdownImportFile(path, content);
    expect(prepared.title).toBe(title);
    expect(prepared.tags).toEqual(tags);
    expect(prepared.body).not.toContain('id: OLD');
  });

  test('the body is the file without its frontmatter, byte for byte', () => {
    const body = '# Заметка 😀\r\nline 2\n[[Link|alias]]\n---\nnot frontmatter';
    expect(prepareMarkdownImportFile('n.md', `---\ntags: [a]\n---\n${body}`).body).toBe(body);
    expect(prepareMarkdownImportFile('n.md', body).body).toBe(body);
  });

  // Files written on Windows: the block's lines and the empty line after it end with CR LF.
  test.each<[string, string, string]>([
    ['the separator line goes with the block', '---\r\ntags: [a]\r\n---\r\n\r\n# Title\r\nbody', '# Title\r\nbody'],
    ['without a separator line the body starts at once', '---\r\ntags: [a]\r\n---\r\n# Title\r\nbody', '# Title\r\nbody'],
    ['only one empty line is the separator', '---\r\ntags: [a]\r\n---\r\n\r\n\r\n# Title', '\r\n# Title'],
    ['a block with CR LF before a body with LF', '---\r\ntags: [a]\r\n---\r\n\r\n# Title\nbody', '# Title\nbody'],
  ])('CR LF: %s', (_name, content, body) => {
    const prepared = prepareMarkdownImportFile('w/n.md', content);
    expect(prepared.body).toBe(body);
    expect(prepared.title).toBe('Title');
    expect(prepared.tags).toEqual(['a', 'w']);
  });

  test.each([
    ['# Title\nbody'],
    ['\n\nstarts with empty lines'],
    ['---\ntags: [own]\n---\nbody with its own block'],
    [''],
  ])('an exported note comes back with the same body and tags: %j', (body) => {
    const [file] = buildMarkdownExport({ notes: [note('N', '2026-01-01T00:00:00.000Z', { tags: ['a/b', 'ц'] }, body)], tasks: [], projects: [], canvases: [] });
    const prepared = prepareMarkdownImportFile(file!.path.split('/').pop()!, file!.content);
    expect(prepared.body).toBe(body);
    expect(prepared.tags).toEqual(['a/b', 'ц']);
  });
});
