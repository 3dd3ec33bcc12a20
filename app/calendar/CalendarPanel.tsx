// The calendar: tasks by due date in five scales, the "No date" and "Overdue" shelves, composers
// on every day, and dragging among days, onto the task tree and from it. On the desktop its
// toolbar sits in the scene header.
import { useCallback, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import type { CalendarDate, Task } from '../../core/model';
import { localeTag, tr, useLanguage } from '../i18n';
import { dropClass, isCalendarDateZone, type DropTarget } from '../panels/drag/dragRules';
import { useForeignDropTarget } from '../panels/drag/useForeignDropTarget';
import { useTreeDrag } from '../panels/drag/useTreeDrag';
import { useQuery } from '../panels/hooks';
import { useShell } from '../panels/shellContext';
import { useLayoutClass } from '../panels/useLayoutClass';
import { dropOnTasksColumn } from '../panels/tasks/dropIntoTaskTree';
import { TaskContextMenu, taskMenuPlace } from '../panels/tasks/TaskContextMenu';
import { projectColors, projectTint, taskBreadcrumb, taskForest } from '../panels/tasks/taskTree';
import { useTaskRecords } from '../panels/tasks/useTaskRecords';
import { CalendarCard, type CardActions } from './CalendarCard';
import { overdueTasks, shelfTitle, tasksByDate, unscheduledShelf } from './calendarDays';
import { initialCalendarView, readShelfOpen, writeCurrentCalendarView, writeShelfOpen, type CalendarShelf } from './calendarPrefs';
import { calendarViewDates, calendarViewTitle, shiftCalendarViewAnchor, startOfCalendarMonth } from './calendarSystem';
import { CalendarToolbar } from './CalendarToolbar';
import { MonthView, RangeView, YearView, type CardStyle, type DayShared, type ViewProps } from './CalendarViews';
import { addDays, CALENDAR_VIEWS, DESKTOP_WEEK_DAYS, NARROW_WEEK_DAYS, todayCalendarDate, type CalendarView } from './dates';
import { KeptViews } from './KeptViews';
import { useCalendarSystem, useCalendarViews, useWeekStart } from './useCalendarPrefs';
import '../panels/tasks/tasks.css';
import './calendar.css';

const CALENDAR_ZONES = ['data-calendar-date', 'data-task-drop', 'data-task-id', 'data-project-drop'] as const;

export function CalendarPanel() {
  const [language] = useLanguage();
  const locale = localeTag(language);
  const { workspace, nav, headerHost } = useShell();
  const enabled = useCalendarViews();
  const weekStart = useWeekStart();
  const system = useCalendarSystem();
  const [chosen, setChosen] = useState<CalendarView>(() => initialCalendarView(enabled));
  const view = enabled.includes(chosen) ? chosen : (enabled[0] ?? 'day');
  const today = todayCalendarDate();
  const [anchor, setAnchor] = useState<CalendarDate>(today);
  const [shelves, setShelves] = useState(() => ({ unscheduled: readShelfOpen('unscheduled'), overdue: readShelfOpen('overdue') }));
  const [menu, setMenu] = useState<{ id: string; left: number; top: number; markDone: boolean } | null>(null);
  const root = useRef<HTMLDivElement>(null);
  const refocus = useRef<string | null>(null);
  // The card last moved by the keyboard: its day draws it even below the fold, so it can keep the focus.
  const [reveal, setReveal] = useState<string | null>(null);

  const [tasks, projects] = useTaskRecords();
  const dated = useQuery((ws) => ws.calendarTasks(), []);
  const undated = useQuery((ws) => unscheduledShelf(ws.calendarUnscheduledTasks()), []);
  const forest = useMemo(() => taskForest(tasks), [tasks]);
  const colors = useMemo(() => projectColors(projects), [projects]);
  // One style object per project, so a redraw during a drag leaves unchanged cards alone.
  const tints = useMemo(() => new Map<string | undefined, Record<string, string> | undefined>(), [colors]);
  const tintOf = (task: Task) => {
    if (!tints.has(task.projectId)) tints.set(task.projectId, projectTint(task, colors));
    return tints.get(task.projectId);
  };
  const byDate = useMemo(() => tasksByDate(dated), [dated]);
  const overdue = useMemo(() => overdueTasks(dated, today), [dated, today]);
  // The narrow shell shows one week that scrolls sideways, its toolbar in a row of its own, and on
  // a phone held upright shorter titles.
  const layout = useLayoutClass();
  const narrow = layout !== 'expanded';
  const weekDays = narrow ? NARROW_WEEK_DAYS : DESKTOP_WEEK_DAYS;
  const dates = useMemo(() => calendarViewDates(view, anchor, weekStart, system, weekDays), [view, anchor, weekStart, system, weekDays]);
  const title = calendarViewTitle(view, anchor, dates, locale, system, { compact: layout === 'compact', today });

  const chooseView = useCallback((next: CalendarView) => {
    setChosen(next);
    writeCurrentCalendarView(next);
  }, []);
  const toggleShelf = (shelf: CalendarShelf) =>
    setShelves((was) => {
      writeShelfOpen(shelf, !was[shelf]);
      return { ...was, [shelf]: !was[shelf] };
    });

  const drag = useTreeDrag({
    attr: 'data-calendar-task-id',
    allowInside: false,
    zones: CALENDAR_ZONES,
    onDrop: (dragged, target) => {
      // Only a dated card is a place; a shelf card without a date is none.
      const onto = dated.find((task) => task.id === target.id);
      if (onto?.due !== undefined && target.position !== 'inside') workspace.moveCalendarTask(dragged, onto.due, { id: onto.id, position: target.position });
    },
    onZoneDrop: (dragged, value, point, attribute) => {
      if (attribute === 'data-calendar-date') {
        if (isCalendarDateZone(value)) workspace.moveCalendarTask(dragged, value);
      } else dropOnTasksColumn(workspace, dragged, value, point, attribute);
    },
  });
  const foreign = useForeignDropTarget(root, 'data-calendar-task-id', drag.state.draggingId !== null);
  const mark: DropTarget | null = drag.state.target ?? foreign;

  const actions = useMemo<CardActions>(
    () => ({
      onPress: drag.onPress,
      onOpen: (id) => {
        if (!drag.shouldSuppressClick()) nav.openTaskContext(id);
      },
      onMenu: (id, x, y, withCheckbox) => setMenu({ id, ...taskMenuPlace(x, y), markDone: !withCheckbox }),
      onShift: (id, due, step) => {
        refocus.current = id;
        setReveal(id);
        workspace.moveCalendarTask(id, addDays(due, step));
      },
      onToggle: (id) => workspace.toggleTaskDone(id),
    }),
    [drag.onPress, drag.shouldSuppressClick, nav, workspace],
  );

  // A card moved by the keyboard is drawn anew in its new day; the focus follows it there.
  useLayoutEffect(() => {
    const id = refocus.current;
    if (id === null) return;
    refocus.current = null;
    const selector = `[data-calendar-task-id="${CSS.escape(id)}"]`;
    (root.current?.querySelector<HTMLElement>(`.calendar-body ${selector}`) ?? root.current?.querySelector<HTMLElement>(selector))?.focus();
    setReveal(null);
  });

  const untitled = tr('untitled');
  // Paths are read once per tree, not once per drawing of a card.
  const breadcrumbs = useMemo(() => new Map<string, string>(), [forest, untitled]);
  const breadcrumbOf = (task: Task) => {
    let path = breadcrumbs.get(task.id);
    if (path === undefined) breadcrumbs.set(task.id, (path = taskBreadcrumb(task, forest.byId, untitled)));
    return path;
  };
  const card = (task: Task, style: CardStyle & { shelf?: boolean }) => (
    <CalendarCard
      key={task.id}
      task={task}
      // Shelf cards and the month's small cards go without the path; the title says enough there.
      breadcrumb={style.shelf || style.compact ? undefined : breadcrumbOf(task)}
      title={style.shelf ? shelfTitle(task, forest.byId, { untitled, cycle: tr('cycle') }) : task.title.trim() === '' ? untitled : task.title}
      tint={tintOf(task)}
      mark={mark && task.due !== undefined ? dropClass(mark, task.id) : ''}
      dragging={drag.state.draggingId === task.id}
      checkbox={style.checkbox}
      compact={style.compact}
      actions={actions}
    />
  );
  // The days keep their drawing while none of this changes (moving a period changes none of it).
  const renderCard = useCallback(card, [forest, tints, mark, drag.state.draggingId, actions, untitled, breadcrumbs]);

  const create = useCallback(
    (date: CalendarDate, text: string) => {
      workspace.transact(() => {
        const task = workspace.createTask({ title: text, due: date });
        workspace.moveCalendarTask(task.id, date);
      });
    },
    [workspace],
  );

  const shared = useMemo<DayShared>(() => ({ today, locale, system, renderCard, reveal, create }), [today, locale, system, renderCard, reveal, create]);
  const openDay = useCallback(
    (date: CalendarDate) => {
      setAnchor(date);
      if (enabled.includes('day')) chooseView('day');
    },
    [enabled, chooseView],
  );
  const openMonth = useCallback(
    (date: CalendarDate) => {
      setAnchor(startOfCalendarMonth(date, system));
      if (enabled.includes('month')) chooseView('month');
    },
    [enabled, chooseView, system],
  );
  const props: ViewProps = { view, anchor, dates, today, byDate, locale, weekStart, system, layout, shared, openDay, openMonth };

  const toolbar = (
    <CalendarToolbar
      measured={narrow ? null : (headerHost?.closest<HTMLElement>('.scene-header') ?? null)}
      title={title}
      view={view}
      views={enabled}
      shelves={shelves}
      toggleShelf={toggleShelf}
      step={(direction) => setAnchor((was) => shiftCalendarViewAnchor(view, was, direction, system))}
      goToday={() => setAnchor(todayCalendarDate())}
      chooseView={chooseView}
    />
  );

  return (
    <div ref={root} className={narrow ? 'calendar narrow' : 'calendar'} data-testid="calendar" data-calendar-view={view} data-layout={layout}>
      {headerHost && !narrow ? createPortal(toolbar, headerHost) : toolbar}
      {shelves.unscheduled && (
        <section className="calendar-shelf" data-shelf="unscheduled" aria-label={tr('tasks-without-a-date')}>
          {undated.length === 0 ? <p className="calendar-shelf-empty">{tr('no-tasks-without-a-date')}</p> : undated.map((task) => card(task, { checkbox: true, shelf: true }))}
        </section>
      )}
      {shelves.overdue && (
        <section className="calendar-shelf" data-shelf="overdue" aria-label={tr('overdue')}>
          {overdue.length === 0 ? <p className="calendar-shelf-empty">{tr('nothing-overdue')}</p> : overdue.map((task) => card(task, { checkbox: true, shelf: true }))}
        </section>
      )}
      <KeptViews views={CALENDAR_VIEWS} shown={view}>
        {view === 'month' ? <MonthView {...props} /> : view === 'year' ? <YearView {...props} /> : <RangeView {...props} />}
      </KeptViews>
      {menu && <TaskContextMenu taskId={menu.id} position={menu} showRemoveDate showMarkDone={menu.markDone} onClose={() => setMenu(null)} />}
    </div>
  );
}
