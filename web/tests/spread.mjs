// The spread of a run's frame figures, in milliseconds, as the browser tests print them: how
// many, the median, the 95th percentile, the worst, and the shares over one frame at 60 Hz
// (16.7) and over one and a half (25: a frame the screen missed).
export function spread(values) {
  const sorted = values.slice().sort((x, y) => x - y);
  const at = (q) => (sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] || 0).toFixed(2);
  const over = (ms) => `${(100 * values.filter((v) => v > ms).length / Math.max(values.length, 1)).toFixed(1)}%`;
  return `(${values.length}) median ${at(0.5)} ms, 95th ${at(0.95)} ms, worst ${at(1)} ms, ` +
         `${over(16.7)} over 16.7 ms, ${over(25)} over 25 ms`;
}
