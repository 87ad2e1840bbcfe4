// Which sponsor a view shows. Each view holds its own rotation; all start on the built-in list
// and switch to the loaded feed when it answers with at least one record.

import type { ZoneName } from "../engine/types";
import { BUILTIN_FEED, loadSponsorFeed, type Sponsor, type SponsorFeed } from "./feed";

const byPriority = (list: readonly Sponsor[]) =>
  // Array sort is stable: equal priorities keep list order.
  [...list].sort((a, b) => a.priority - b.priority);

export class SponsorRotation {
  private list: readonly Sponsor[] = BUILTIN_FEED.sponsors;
  private index = 0;
  private listeners = new Set<() => void>();
  current: Sponsor = this.list[0]!;
  /** True once the feed load has answered, whichever list it left in place. */
  settled = false;
  /** Changes with every notification: what a view compares to know it must redraw. */
  version = 0;

  private readonly loader: () => Promise<SponsorFeed>;
  private loading = false;

  /** `autoload` false leaves the feed alone until `load` is called. */
  constructor(loader: () => Promise<SponsorFeed> = loadSponsorFeed, { autoload = true } = {}) {
    this.loader = loader;
    if (autoload) this.load();
  }

  /** Asks for the feed once; later calls do nothing. */
  load(): void {
    if (this.loading) return;
    this.loading = true;
    void this.loader()
      .then((feed) => {
        if (feed.sponsors.length === 0) return;
        this.list = feed.sponsors;
        this.current = this.list[0]!;
      })
      .catch(() => undefined)
      .then(() => {
        this.settled = true;
        this.notify();
      });
  }

  next(zone?: ZoneName): Sponsor {
    const fitting = zone ? this.list.filter((s) => s.contextZones.includes(zone)) : [];
    const candidates = byPriority(fitting.length > 0 ? fitting : this.list);
    this.index = (this.index + 1) % candidates.length;
    this.current = candidates[this.index]!;
    this.notify();
    return this.current;
  }

  getContextual(zone: ZoneName): Sponsor {
    const fitting = byPriority(this.list.filter((s) => s.contextZones.includes(zone)));
    return fitting[0] ?? this.list[0]!;
  }

  /** For views: called whenever `current` or the list changes. */
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private notify(): void {
    this.version += 1;
    for (const l of this.listeners) l();
  }
}
