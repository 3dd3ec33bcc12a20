// Hocuspocus with its SQLite extension in the given file. Documents are stored after every change
// (no debounce), the closest it comes to our rule of storing an update before acknowledging it.
import { Server } from '@hocuspocus/server';
import { SQLite } from '@hocuspocus/extension-sqlite';

const server = new Server({
  port: 0,
  address: '127.0.0.1',
  quiet: true,
  debounce: 0,
  extensions: [new SQLite({ database: process.argv[2] })],
});
await server.listen();
console.log(`ready on 127.0.0.1:${server.address.port}`);
process.on('SIGTERM', () => process.exit(0));
