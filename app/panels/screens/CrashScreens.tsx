// What a crash looks like: the card that replaces an interface that failed while drawing, and the
// screen that shows the stored report once at the next start.
import { Component, type ErrorInfo, type ReactNode } from 'react';
import { recordCrash } from '../../crashLog';
import { tr, useLanguage } from '../../i18n';

function Report({ heading, report, action, onAction }: { heading: string; report: string; action: string; onAction(): void }) {
  return (
    <main className="screen crash" role="alert">
      <h1>{heading}</h1>
      <p>{tr('copy-this-and-send-it-to-the-developer')}</p>
      <pre className="crash-report selectable" data-testid="crash-report">
        {report}
      </pre>
      <button type="button" className="primary" onClick={onAction}>
        {action}
      </button>
    </main>
  );
}

export function CrashReportScreen({ report, onContinue }: { report: string; onContinue(): void }) {
  useLanguage();
  return (
    <div data-testid="crash-last-time">
      <Report heading={tr('something-went-wrong-last-time')} report={report} action={tr('continue')} onAction={onContinue} />
    </div>
  );
}

function CrashCard({ report }: { report: string }) {
  return (
    <div data-testid="crash-card">
      <Report heading={tr('something-went-wrong')} report={report} action={tr('reload')} onAction={() => location.reload()} />
    </div>
  );
}

interface BoundaryState {
  report: string | null;
}

/** Catches a failure while the interface is drawn, stores its report and shows the crash card. */
export class CrashBoundary extends Component<{ children: ReactNode }, BoundaryState> {
  override state: BoundaryState = { report: null };

  static getDerivedStateFromError(): Partial<BoundaryState> {
    return { report: '' };
  }

  override componentDidCatch(error: unknown, _info: ErrorInfo): void {
    this.setState({ report: recordCrash(error) });
  }

  override render(): ReactNode {
    if (this.state.report !== null) return <CrashCard report={this.state.report} />;
    return this.props.children;
  }
}
