// The content security policy the shell sends with the interface. The browser tests serve the
// build with the same header so that a policy violation fails them too, and the shell test checks
// that the real shell sends exactly this.
export const CONTENT_SECURITY_POLICY =
  "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: https:; connect-src 'self' ws: wss: http: https:; base-uri 'none'; form-action 'none'";
