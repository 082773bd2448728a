// Lighthouse (the npm package, in Debian's Chromium) on index.html as a phone sees it, served
// by scripts/web.sh's own server: Performance at least 95, Accessibility, Best Practices and
// SEO 100. The figures are printed for the record.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { scratchDir, webServer } from './lib.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';


test('Lighthouse on index.html, mobile: Performance 95 or more; Accessibility, Best Practices, SEO 100', async () => {
  const server = await webServer();
  const dir = scratchDir('lighthouse');
  try {
    const report = path.join(dir, 'report.json');
    const flags = ['--headless=new', '--disable-gpu', '--no-first-run'];
    if (process.getuid?.() === 0) flags.push('--no-sandbox');
    const r = spawnSync(path.join(here, 'node_modules/.bin/lighthouse'), [
      server.url + 'index.html', '--quiet', '--output=json', `--output-path=${report}`,
      '--only-categories=performance,accessibility,best-practices,seo', `--chrome-flags=${flags.join(' ')}`,
    ], { env: { ...process.env, CHROME_PATH: chromium, TMPDIR: dir }, encoding: 'utf8', timeout: 240000 });
    assert.equal(r.status, 0, r.stderr);
    const result = JSON.parse(fs.readFileSync(report, 'utf8'));
    const scores = Object.fromEntries(Object.entries(result.categories).map(([k, v]) => [k, Math.round(v.score * 100)]));
    const metric = (id) => result.audits[id].displayValue;
    console.log(`Lighthouse ${result.lighthouseVersion}, ${result.configSettings.formFactor}: ` +
                Object.entries(scores).map(([k, v]) => `${k} ${v}`).join(', ') +
                `; first paint ${metric('first-contentful-paint')}, largest paint ${metric('largest-contentful-paint')}, ` +
                `blocking ${metric('total-blocking-time')}, layout shift ${metric('cumulative-layout-shift')}, ` +
                `speed index ${metric('speed-index')}`);
    const failing = Object.values(result.audits)
      .filter((a) => a.score !== null && a.score < 1 && ['binary', 'numeric', 'metricSavings'].includes(a.scoreDisplayMode))
      .map((a) => `${a.id} ${a.score}${a.displayValue ? ' ' + a.displayValue : ''}`);
    assert.equal(result.configSettings.formFactor, 'mobile');
    assert.ok(scores.performance >= 95, `performance ${scores.performance}: ${failing.join('; ')}`);
    for (const c of ['accessibility', 'best-practices', 'seo'])
      assert.equal(scores[c], 100, `${c}: ${failing.join('; ')}`);
  } finally {
    await server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
