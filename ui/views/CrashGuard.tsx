// The page's last line: a view that throws while drawing replaces the whole page with a short
// explanation and two ways back, instead of leaving an empty window.

import { Component, type ErrorInfo, type ReactNode } from "react";
import { leaveMiniMode } from "../host/miniMode";
import { monitorStore } from "../engine/monitorStore";
import "./CrashGuard.css";

export interface CrashGuardProps {
  children: ReactNode;
  /** What "Reload App" does; the page's own reload unless a test gives another. */
  reload?: () => void;
}

interface CrashGuardState {
  failure: unknown;
  failed: boolean;
}

function messageOf(failure: unknown): string {
  const message =
    failure instanceof Error ? failure.message : typeof failure === "string" ? failure : "";
  return message || "An unexpected error occurred.";
}

export class CrashGuard extends Component<CrashGuardProps, CrashGuardState> {
  override state: CrashGuardState = { failure: null, failed: false };

  static getDerivedStateFromError(failure: unknown): Partial<CrashGuardState> {
    return { failure, failed: true };
  }

  override componentDidCatch(failure: unknown, info: ErrorInfo): void {
    console.error("Tonvela crashed:", failure, info.componentStack);
    // In the 44 px bar the screen's buttons lie out of reach, and the keys and shortcuts that
    // leave mini mode went down with the root: the window returns to its full size first.
    if (monitorStore.getState().isMiniMode) leaveMiniMode();
  }

  // The failed views were taken down with the crash screen: drawing them again builds them anew.
  private readonly tryAgain = () => this.setState({ failure: null, failed: false });

  private readonly reload = () => (this.props.reload ?? (() => window.location.reload()))();

  override render() {
    if (!this.state.failed) return this.props.children;
    return (
      <div className="crash" role="alert">
        <div className="crash__badge" aria-hidden="true">
          !
        </div>
        <h1 className="crash__title">Something went wrong</h1>
        <p className="crash__message">{messageOf(this.state.failure)}</p>
        <div className="crash__buttons">
          <button type="button" className="crash__retry" onClick={this.tryAgain}>
            Try Again
          </button>
          <button type="button" className="crash__reload" onClick={this.reload}>
            Reload App
          </button>
        </div>
      </div>
    );
  }
}
