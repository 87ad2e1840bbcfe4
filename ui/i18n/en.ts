// English texts: the reference table and the last link of every lookup chain.

export const en = {
  app: {
    title: "Tonvela",
    start: "Start",
    stop: "Stop",
    pause: "Pause",
    resume: "Resume",
    paused: "PAUSED",
    miniMode: "Mini Mode",
    shortcuts: "Space: Start/Stop · P: Pause · Esc: Mini Mode · R: Reset",
    warmupTitle: "Vocal Warm-Up",
    warmupText: "Take a moment to breathe and relax your throat before you start speaking.",
    micError: "Microphone access denied. Please allow mic permissions.",
    expandTooltip: "Click to expand (Esc)",
    updateAvailable: "Update v{{version}} available",
    updateNow: "Update",
    micLost: "Microphone lost — waiting for it to come back",
    micLostShort: "MIC LOST",
    micInUse: "Now using {{device}}",
  },
  zones: {
    SILENT: "SILENT",
    QUIET: "QUIET",
    GOOD: "GOOD",
    LOUD: "LOUD",
    TOO_LOUD: "TOO LOUD",
  },
  stats: {
    session: "Session",
    peak: "Peak",
    tooLoud: "Too Loud",
    streak: "Streak",
    bestStreak: "Best Streak",
    duration: "Duration",
  },
  threshold: {
    limit: "Limit: {{value}}",
  },
  wave: {
    limit: "LIMIT",
  },
  mic: {
    label: "Mic:",
    device: "Microphone",
    unavailable: "Unavailable microphone",
  },
  breathing: {
    inhale: "Breathe in",
    exhale: "Breathe out",
    hint: "Relax your throat and shoulders",
    cyclesLeft: "{{count}} breath left",
    cyclesLeft_other: "{{count}} breaths left",
    skip: "Skip",
  },
  microRest: {
    title: "Vocal Rest",
    text: "Take 30 seconds — relax your throat, breathe slowly",
    dismiss: "Got it",
  },
  calibration: {
    welcomeTitle: "Welcome to Tonvela",
    welcomeText:
      "Tonvela is a real-time voice loudness monitor that helps you build awareness and control over your speaking volume — backed by speech therapy and behavioral science research.",
    featureCalibration: "Personal calibration",
    featureCalibrationDesc:
      "we sample your natural voice to set a limit tailored to you, not a generic number",
    featureZones: "Adaptive zones",
    featureZonesDesc:
      "five color-coded zones (Silent, Quiet, Good, Loud, Too Loud) scale to your threshold so feedback is always meaningful",
    featureAlerts: "Escalating alerts",
    featureAlertsDesc:
      "the longer you stay too loud, the stronger the visual cue — giving you time to self-correct before it intensifies",
    featureCooldown: "Cooldown periods",
    featureCooldownDesc:
      "after a loud spike, alerts pause for 10 seconds so you can reset without alarm fatigue",
    featureStreaks: "Streak tracking",
    featureStreaksDesc:
      "consecutive time in the Good zone is rewarded with milestone sounds, reinforcing the habit",
    featureScoring: "Session scoring",
    featureScoringDesc:
      "each session gets a 0-100 score based on how much time you spend in the ideal range, with trend tracking across sessions",
    next: "Next",
    skipSetup: "Skip Setup",
    howTitle: "How Calibration Works",
    howText1:
      "We'll listen to your microphone for <strong>10 seconds</strong> while you speak at your normal, comfortable volume.",
    howText2:
      "Your threshold is set at the <strong>90th percentile</strong> of your samples — the level you naturally exceeded only 10% of the time. This approach (from ISO 9612 noise assessment) adapts to your individual voice dynamics rather than using a fixed offset.",
    howInstruction:
      "Speak as you normally would — chat with someone, read something aloud, or count out loud. Just be natural.",
    warmupTitle: "Vocal Warm-Up",
    warmupText:
      "Before we calibrate, let's do a quick breathing exercise. Diaphragmatic breathing reduces throat tension and sets a relaxed baseline for your voice (Orvane 1997, Quillet-Marsh 2008).",
    setManually: "Set Manually",
    listeningTitle: "Speak Normally...",
    listeningHint:
      "Talk as you normally would. Read something aloud, or count out loud — whatever feels natural.",
    completeTitle: "Calibration Complete",
    avgLevel: "Your Average Level",
    suggestedLimit: "Suggested Limit",
    completeText:
      "Your limit is set at the <strong>90th percentile</strong> of your natural speaking range — you only exceeded it 10% of the time, so it matches your real voice dynamics.",
    useSetting: "Use This Setting",
    redo: "Redo",
  },
  summary: {
    title: "Session Summary",
    targetHit: "Target hit! You stayed in the Good zone <strong>{{percent}}%</strong> of the time.",
    targetMiss:
      "Goal: stay in Good/Quiet zone 80%+ of the time. You reached <strong>{{percent}}%</strong>.",
    goalText:
      "You've scored 70+ for 3 sessions in a row! Ready for a challenge? Lower your limit to <strong>{{threshold}}</strong>.",
    acceptChallenge: "Accept Challenge",
    newSession: "New Session",
    done: "Done",
    copyResults: "Copy Results",
    copied: "Copied!",
    vsLast: "vs last",
    adjustThreshold: "Limit: {{value}} — slide to adjust",
    tipTooLoudHigh:
      "You spent a lot of time in the TOO LOUD zone. Try pulling your mic closer so you can speak more softly and still be heard clearly.",
    tipFrequentSpikes:
      "Your average level is fine but you have frequent loud spikes. Focus on keeping an even volume — pause and reset when you feel intensity rising.",
    tipMostlySilent:
      "Most of this session was silent. For best results, talk naturally throughout so Tonvela can give you meaningful feedback.",
    tipShortStreaks:
      "You're in the GOOD zone often but can't hold it long. Try relaxing your shoulders and breathing from your diaphragm to sustain a steady level.",
    tipGreatSession:
      "Excellent control! You maintained a consistent, healthy volume throughout. Keep up this habit and it will become second nature.",
    tipDefault:
      "Focus on staying in the GOOD zone for longer stretches. Consistency matters more than perfection.",
    excellent: "Excellent",
    great: "Great",
    good: "Good",
    needsWork: "Needs Work",
    keepPracticing: "Keep Practicing",
  },
  sponsor: {
    recommended: "Recommended",
    learnMore: "Learn More",
    visit: "Visit",
    dismiss: "Dismiss",
  },
  history: {
    title: "Session History",
    sessions: "{{count}} sessions",
    improving: "Improving",
    declining: "Declining",
    stable: "Stable",
    avg: "Avg: {{value}}",
    showAll: "Show All",
    hide: "Hide",
    score: "Score",
    duration: "Duration",
    bestStreak: "Best Streak",
    threshold: "Limit",
  },
  export: {
    csv: "Export CSV",
    tooltip: "Download session history as CSV file",
  },
  privacy: {
    link: "Privacy",
    title: "Privacy Policy",
    audioTitle: "Audio Processing",
    audioText:
      "Tonvela processes your microphone audio entirely on your device. Audio data is analyzed in real-time using the Web Audio API and is never recorded, stored, or transmitted. No audio leaves your computer.",
    dataTitle: "Data Storage",
    dataText:
      "Session scores and settings are stored locally on your device using localStorage and the OS config directory. This data is never uploaded to any server. You can clear it at any time by clearing browser data or deleting the config file.",
    networkTitle: "Network Access",
    networkText:
      "Tonvela only connects to the internet to check for app updates and to fetch its recommendations. No telemetry, analytics, or usage data is collected or transmitted.",
    sponsorsTitle: "Sponsors & Affiliate Links",
    sponsorsText:
      "Tonvela shows product recommendations from brands relevant to voice health and audio gear. Some links may include affiliate tracking parameters. Clicking a recommendation opens the link in your default browser. No personal data is shared with sponsors — only anonymous click counts are stored locally on your device for our own reporting.",
    rightsTitle: "Your Rights",
    rightsText:
      "You have full control over your data. All processing is local. You can delete your session history and settings at any time. We do not collect, share, or sell any personal information.",
    close: "Close",
  },
  settings: {
    link: "Settings",
    title: "Settings",
    soundTitle: "Sound Alerts",
    soundDesc:
      "Optional audio cues when you cross your volume limit. A gentle nudge when you get too loud, and a positive chime when you recover.",
    soundAlerts: "Sound alerts",
    miniTitle: "Mini Overlay",
    miniPosition: "Bar position",
    topRight: "Top Right",
    topLeft: "Top Left",
    aboutTitle: "About",
    version: "Version",
  },
  a11y: {
    level: "Voice level",
    tooLoud: "Too loud",
    backFromTooLoud: "Back to {{zone}}",
    alertTier: "Alert level {{tier}} of 3",
    streak: "Calm streak {{time}}",
    summaryScore: "Session score {{score}}, {{label}}",
    listeningStart: "Listening for 10 seconds. Speak normally.",
    listeningEnd: "Listening finished. Suggested limit {{value}}",
    listeningLevel: "Level while listening",
    close: "Close",
    dismissUpdate: "Dismiss the update",
    expand: "Leave mini mode",
  },
};

type Shape<T> = { readonly [S in keyof T]: { readonly [K in keyof T[S]]: string } };

/** Every other language fills exactly the same sections and names. */
export type TranslationTable = Shape<typeof en>;
