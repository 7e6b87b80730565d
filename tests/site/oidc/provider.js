// The sign-in stories' identity provider: oidc-provider (OpenID Certified), on loopback, with its
// own login and consent pages (its development interactions), one confidential client for the
// stand-in site (authorization code with PKCE). Prints "READY <port>" once it listens, then one
// JSON line per request it answers ({method, path, query}); a test may slow its answers down
// through /__test/control?delay_ms=N&path=PREFIX (once per control call).
//
//   node provider.js --port P --site http://127.0.0.1:S --secret SECRET
import http from 'node:http';
import { parseArgs } from 'node:util';
import Provider from 'oidc-provider';

const { values } = parseArgs({
  options: { port: { type: 'string', default: '0' }, site: { type: 'string' }, secret: { type: 'string' } },
});

const slow = { prefix: '', delayMs: 0 };
const server = http.createServer();
server.listen(Number(values.port), '127.0.0.1', () => {
  const { port } = server.address();
  const provider = new Provider(`http://localhost:${port}`, {
    clients: [{
      client_id: 'playnook-arcade',
      client_secret: values.secret,
      redirect_uris: [`${values.site}/api/auth/callback/inline`],
      grant_types: ['authorization_code'],
      response_types: ['code'],
      token_endpoint_auth_method: 'client_secret_post',
    }],
    pkce: { required: () => true },
    features: { devInteractions: { enabled: true } },
    cookies: { keys: [values.secret] },
    async findAccount(ctx, id) {
      return { accountId: id, async claims() { return { sub: id }; } };
    },
  });
  provider.use(async (ctx, next) => {
    if (ctx.path === '/__test/control') {
      slow.prefix = String(ctx.query.path || '');
      slow.delayMs = Number(ctx.query.delay_ms || 0);
      ctx.body = { ok: true };
      return;
    }
    process.stdout.write(`${JSON.stringify({ method: ctx.method, path: ctx.path, query: ctx.query })}\n`);
    if (slow.delayMs > 0 && slow.prefix && ctx.path.startsWith(slow.prefix)) {
      const wait = slow.delayMs;
      slow.delayMs = 0;
      await new Promise((done) => { setTimeout(done, wait); });
    }
    await next();
  });
  server.on('request', provider.callback());
  process.stdout.write(`READY ${port}\n`);
});
