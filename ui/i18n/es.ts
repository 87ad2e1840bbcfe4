// Spanish texts. Informal "tú", zone and limit words as the interface shows them elsewhere.

import type { TranslationTable } from "./en";

export const es: TranslationTable = {
  app: {
    title: "Tonvela",
    start: "Iniciar",
    stop: "Detener",
    pause: "Pausar",
    resume: "Reanudar",
    paused: "PAUSADO",
    miniMode: "Modo Mini",
    shortcuts: "Espacio: Iniciar/Detener · P: Pausar · Esc: Modo Mini · R: Reiniciar",
    warmupTitle: "Calentamiento Vocal",
    warmupText: "Tómate un momento para respirar y relajar la garganta antes de empezar a hablar.",
    micError: "Acceso al micrófono denegado. Por favor, permite el acceso al micrófono.",
    expandTooltip: "Clic para expandir (Esc)",
    updateAvailable: "Actualización v{{version}} disponible",
    updateNow: "Actualizar",
    micLost: "Micrófono perdido — esperando a que vuelva",
    micLostShort: "SIN MICRÓFONO",
    micInUse: "Ahora usando {{device}}",
  },
  zones: {
    SILENT: "SILENCIO",
    QUIET: "BAJO",
    GOOD: "BIEN",
    LOUD: "ALTO",
    TOO_LOUD: "MUY ALTO",
  },
  stats: {
    session: "Sesión",
    peak: "Pico",
    tooLoud: "Muy Alto",
    streak: "Racha",
    bestStreak: "Mejor Racha",
    duration: "Duración",
  },
  threshold: {
    limit: "Límite: {{value}}",
  },
  wave: {
    limit: "LÍMITE",
  },
  mic: {
    label: "Mic:",
    device: "Micrófono",
    unavailable: "Micrófono no disponible",
  },
  breathing: {
    inhale: "Inhala",
    exhale: "Exhala",
    hint: "Relaja la garganta y los hombros",
    cyclesLeft: "{{count}} respiración restante",
    cyclesLeft_other: "{{count}} respiraciones restantes",
    skip: "Saltar",
  },
  microRest: {
    title: "Descanso Vocal",
    text: "Tómate 30 segundos — relaja la garganta, respira despacio",
    dismiss: "Entendido",
  },
  calibration: {
    welcomeTitle: "Te damos la bienvenida a Tonvela",
    welcomeText:
      "Tonvela es un monitor del volumen de tu voz en tiempo real que te ayuda a ser consciente de tu volumen al hablar y a controlarlo — respaldado por investigaciones en terapia del habla y ciencias del comportamiento.",
    featureCalibration: "Calibración personal",
    featureCalibrationDesc:
      "tomamos muestras de tu voz natural para fijar un límite hecho a tu medida, no un número genérico",
    featureZones: "Zonas adaptativas",
    featureZonesDesc:
      "cinco zonas por colores (Silencio, Bajo, Bien, Alto, Muy Alto) se ajustan a tu límite para que las indicaciones siempre tengan sentido",
    featureAlerts: "Alertas progresivas",
    featureAlertsDesc:
      "cuanto más tiempo sigas demasiado alto, más intensa será la señal visual — te da tiempo para corregirte antes de que aumente",
    featureCooldown: "Periodos de calma",
    featureCooldownDesc:
      "tras un pico de volumen, las alertas se pausan 10 segundos para que puedas recuperarte sin fatiga de alarmas",
    featureStreaks: "Seguimiento de rachas",
    featureStreaksDesc:
      "el tiempo seguido en la zona Bien se premia con sonidos de logro que refuerzan el hábito",
    featureScoring: "Puntuación de sesiones",
    featureScoringDesc:
      "cada sesión recibe una puntuación de 0 a 100 según el tiempo que pasas en el rango ideal, con seguimiento de la tendencia entre sesiones",
    next: "Siguiente",
    skipSetup: "Omitir Configuración",
    howTitle: "Cómo Funciona la Calibración",
    howText1:
      "Escucharemos tu micrófono durante <strong>10 segundos</strong> mientras hablas a tu volumen normal y cómodo.",
    howText2:
      "Tu límite se fija en el <strong>percentil 90</strong> de tus muestras — el nivel que superaste de forma natural solo el 10% del tiempo. Este método (de la evaluación de ruido ISO 9612) se adapta a la dinámica de tu voz en lugar de usar un margen fijo.",
    howInstruction:
      "Habla como lo harías normalmente — conversa con alguien, lee algo en voz alta o cuenta en voz alta. Simplemente sé natural.",
    warmupTitle: "Calentamiento Vocal",
    warmupText:
      "Antes de calibrar, hagamos un breve ejercicio de respiración. La respiración diafragmática reduce la tensión de la garganta y crea una base relajada para tu voz (Orvane 1997, Quillet-Marsh 2008).",
    setManually: "Ajustar Manualmente",
    listeningTitle: "Habla con Normalidad...",
    listeningHint:
      "Habla como lo harías normalmente. Lee algo en voz alta o cuenta en voz alta — lo que te resulte natural.",
    completeTitle: "Calibración Completada",
    avgLevel: "Tu Nivel Medio",
    suggestedLimit: "Límite Sugerido",
    completeText:
      "Tu límite se fija en el <strong>percentil 90</strong> de tu rango natural al hablar — solo lo superaste el 10% del tiempo, así que se ajusta a la dinámica real de tu voz.",
    useSetting: "Usar Este Ajuste",
    redo: "Repetir",
  },
  summary: {
    title: "Resumen de la Sesión",
    targetHit:
      "¡Objetivo cumplido! Estuviste en la zona Bien el <strong>{{percent}}%</strong> del tiempo.",
    targetMiss:
      "Meta: mantente en la zona Bien/Bajo el 80%+ del tiempo. Alcanzaste el <strong>{{percent}}%</strong>.",
    goalText:
      "¡Has logrado 70+ en 3 sesiones seguidas! ¿Te animas a un reto? Baja tu límite a <strong>{{threshold}}</strong>.",
    acceptChallenge: "Aceptar Reto",
    newSession: "Nueva Sesión",
    done: "Listo",
    copyResults: "Copiar Resultados",
    copied: "¡Copiado!",
    vsLast: "vs anterior",
    adjustThreshold: "Límite: {{value}} — desliza para ajustar",
    tipTooLoudHigh:
      "Pasaste mucho tiempo en la zona MUY ALTO. Prueba a acercar el micrófono para poder hablar más suave y que se te siga oyendo con claridad.",
    tipFrequentSpikes:
      "Tu nivel medio está bien, pero tienes picos de volumen frecuentes. Concéntrate en mantener un volumen uniforme — haz una pausa y recupérate cuando notes que la intensidad sube.",
    tipMostlySilent:
      "La mayor parte de esta sesión fue en silencio. Para obtener mejores resultados, habla con naturalidad todo el tiempo para que Tonvela pueda darte indicaciones útiles.",
    tipShortStreaks:
      "Estás a menudo en la zona BIEN, pero no logras mantenerte mucho tiempo. Prueba a relajar los hombros y a respirar con el diafragma para sostener un nivel estable.",
    tipGreatSession:
      "¡Control excelente! Mantuviste un volumen constante y saludable todo el tiempo. Sigue con este hábito y se volverá algo natural para ti.",
    tipDefault:
      "Concéntrate en permanecer en la zona BIEN durante más tiempo seguido. La constancia importa más que la perfección.",
    excellent: "Excelente",
    great: "Muy Bien",
    good: "Bien",
    needsWork: "A Mejorar",
    keepPracticing: "Sigue Practicando",
  },
  sponsor: {
    recommended: "Recomendado",
    learnMore: "Saber Más",
    visit: "Visitar",
    dismiss: "Descartar",
  },
  history: {
    title: "Historial de Sesiones",
    sessions: "{{count}} sesiones",
    improving: "Mejorando",
    declining: "Bajando",
    stable: "Estable",
    avg: "Prom: {{value}}",
    showAll: "Ver Todo",
    hide: "Ocultar",
    score: "Puntuación",
    duration: "Duración",
    bestStreak: "Mejor Racha",
    threshold: "Límite",
  },
  export: {
    csv: "Exportar CSV",
    tooltip: "Descargar historial de sesiones como archivo CSV",
  },
  privacy: {
    link: "Privacidad",
    title: "Política de Privacidad",
    audioTitle: "Procesamiento de Audio",
    audioText:
      "Tonvela procesa el audio de tu micrófono íntegramente en tu dispositivo. Los datos de audio se analizan en tiempo real con la Web Audio API y nunca se graban, almacenan ni transmiten. Ningún audio sale de tu ordenador.",
    dataTitle: "Almacenamiento de Datos",
    dataText:
      "Las puntuaciones de las sesiones y los ajustes se guardan localmente en tu dispositivo mediante localStorage y la carpeta de configuración del sistema. Estos datos nunca se suben a ningún servidor. Puedes borrarlos cuando quieras borrando los datos del navegador o eliminando el archivo de configuración.",
    networkTitle: "Acceso a la Red",
    networkText:
      "Tonvela solo se conecta a internet para buscar actualizaciones de la aplicación y para obtener sus recomendaciones. No se recopila ni se transmite telemetría, analítica ni ningún dato de uso.",
    sponsorsTitle: "Patrocinadores y Enlaces de Afiliado",
    sponsorsText:
      "Tonvela muestra recomendaciones de productos de marcas relacionadas con la salud vocal y el equipo de audio. Algunos enlaces pueden incluir parámetros de seguimiento de afiliados. Al hacer clic en una recomendación, el enlace se abre en tu navegador predeterminado. No se comparte ningún dato personal con los patrocinadores — solo se guardan en tu dispositivo recuentos anónimos de clics para nuestros propios informes.",
    rightsTitle: "Tus Derechos",
    rightsText:
      "Tienes control total sobre tus datos. Todo el procesamiento es local. Puedes eliminar tu historial de sesiones y tus ajustes en cualquier momento. No recopilamos, compartimos ni vendemos ninguna información personal.",
    close: "Cerrar",
  },
  settings: {
    link: "Ajustes",
    title: "Ajustes",
    soundTitle: "Alertas Sonoras",
    soundDesc:
      "Avisos sonoros opcionales cuando superas tu límite de volumen. Un aviso suave cuando hablas demasiado alto y un sonido positivo cuando te recuperas.",
    soundAlerts: "Alertas sonoras",
    miniTitle: "Mini Overlay",
    miniPosition: "Posición de la barra",
    topRight: "Arriba a la Derecha",
    topLeft: "Arriba a la Izquierda",
    aboutTitle: "Acerca de",
    version: "Versión",
  },
  a11y: {
    level: "Nivel de voz",
    tooLoud: "Muy alto",
    backFromTooLoud: "De vuelta en {{zone}}",
    alertTier: "Alerta de nivel {{tier}} de 3",
    streak: "Racha tranquila de {{time}}",
    summaryScore: "Puntuación de la sesión {{score}}, {{label}}",
    listeningStart: "Escuchando durante 10 segundos. Habla con normalidad.",
    listeningEnd: "Escucha terminada. Límite sugerido {{value}}",
    listeningLevel: "Nivel mientras escucha",
    close: "Cerrar",
    dismissUpdate: "Descartar la actualización",
    expand: "Salir del modo mini",
  },
};
