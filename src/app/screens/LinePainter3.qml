import Lyra.App

// The status line of an invoice at stage 3.
StatusLinePainter { stage: 3 }
