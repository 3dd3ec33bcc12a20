// The y-websocket relay as people run it: documents in memory, one per URL path.
import http from 'node:http';
import { WebSocketServer } from 'ws';
import { setupWSConnection } from '@y/websocket-server/utils';

const server = http.createServer((_, response) => response.writeHead(200).end('ok'));
const sockets = new WebSocketServer({ server });
sockets.on('connection', (socket, request) => setupWSConnection(socket, request));
server.listen(0, '127.0.0.1', () => console.log(`ready on 127.0.0.1:${server.address().port}`));
process.on('SIGTERM', () => process.exit(0));
