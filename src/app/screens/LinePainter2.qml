import Lyra.App

// The status line of an invoice at stage 2.
StatusLinePainter { stage: 2 }
