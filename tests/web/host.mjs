// What the browser tests and bench/web_scene_changes.mjs share: Debian's Chromium, and the web build
// served by tools/web/serve.py as a real host serves it.
import { spawn, execFileSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

// Debian's Chromium, wherever PATH has it.
export function findChromium() {
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {}
  }
  throw new Error('no chromium on PATH (apt-get install chromium)');
}

// tools/web/serve.py on a folder, at a free port of 127.0.0.1. With `log`, every answer it gives is
// kept in the returned server's `log` (method, file, status, bytes, encoding).
export async function serve(folder, { log = false } = {}) {
  const child = spawn('python3', [path.join(root, 'tools/web/serve.py'), folder, '0', ...(log ? ['--log'] : [])],
                      { stdio: ['ignore', 'pipe', 'inherit'] });
  const server = { child, log: [], address: null };
  server.address = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      let nl;
      while ((nl = out.indexOf('\n')) >= 0) {
        const line = out.slice(0, nl);
        out = out.slice(nl + 1);
        const m = /(http:\/\/127\.0\.0\.1:\d+\/)/.exec(line);
        if (m) resolve(m[1]);
        else if (log) {
          const [method, file, status, bytes, encoding] = line.split(' ');
          server.log.push({ method, file, status: Number(status), bytes: Number(bytes), encoding });
        }
      }
    });
    child.on('exit', (code) => reject(new Error(`the server stopped (${code})`)));
  });
  return server;
}
