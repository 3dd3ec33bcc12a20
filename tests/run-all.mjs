// Runs every suite (C++ units, type check, Vitest units, browser and shell end to end) and ends
// with one line: "N passed, N failed". A suite that crashes before reporting counts as a failure.
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, existsSync, rmSync } from 'node:fs';

const out = 'build/test-results';
rmSync(out, { recursive: true, force: true });
mkdirSync(out, { recursive: true });

function run(cmd, args) {
  console.log(`\n$ ${[cmd, ...args].join(' ')}`);
  const result = spawnSync(cmd, args, { stdio: 'inherit' });
  return result.status === 0;
}

const suites = [
  ctest('C++ units', 'build/shell', 'ctest.xml'),
  ctest('sync server', 'build/server', 'ctest-server.xml'),
  {
    name: 'type check',
    run: () => run('node', ['node_modules/typescript/bin/tsc', '--noEmit', '-p', 'tsconfig.json']),
    counts: (ok) => ({ passed: ok ? 1 : 0, failed: ok ? 0 : 1 }),
  },
  vitest('Vitest units', 'vitest.config.ts', 'unit'),
  vitest('end to end', 'vitest.e2e.config.ts', 'e2e'),
];

function ctest(name, dir, report) {
  return {
    name,
    run: () => run('ctest', ['--test-dir', dir, '--output-on-failure', '--output-junit', `${process.cwd()}/${out}/${report}`]),
    counts: () => {
      const xml = readFileSync(`${out}/${report}`, 'utf8');
      const attr = (name) => Number(xml.match(new RegExp(`<testsuite[^>]*\\s${name}="(\\d+)"`))?.[1] ?? NaN);
      const failed = attr('failures') + (attr('errors') || 0);
      return { passed: attr('tests') - failed - (attr('skipped') || 0), failed };
    },
  };
}

function vitest(name, config, tag) {
  const file = `${out}/vitest-${tag}.json`;
  return {
    name,
    run: () =>
      run('node', ['node_modules/vitest/vitest.mjs', 'run', '--config', config, '--reporter=default', '--reporter=json', `--outputFile=${file}`]),
    counts: () => {
      const report = JSON.parse(readFileSync(file, 'utf8'));
      // A file that fails to load has no tests in it but must still count against the run.
      const brokenFiles = report.testResults.filter((r) => r.status === 'failed' && r.assertionResults.length === 0).length;
      return { passed: report.numPassedTests, failed: report.numFailedTests + brokenFiles };
    },
  };
}

let passed = 0;
let failed = 0;
for (const suite of suites) {
  const ok = suite.run();
  let counts;
  try {
    counts = suite.counts(ok);
  } catch {
    counts = { passed: 0, failed: 0 };
  }
  if (!ok && counts.failed === 0) counts.failed = 1; // crashed without a report
  console.log(`[${suite.name}] ${counts.passed} passed, ${counts.failed} failed`);
  passed += counts.passed;
  failed += counts.failed;
}

console.log(`\n${passed} passed, ${failed} failed`);
process.exit(failed === 0 && existsSync(out) ? 0 : 1);
