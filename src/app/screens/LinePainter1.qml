import Lyra.App

// The status line of an invoice at stage 1.
StatusLinePainter { stage: 1 }
