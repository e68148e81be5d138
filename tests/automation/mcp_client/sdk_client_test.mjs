// Drives the MCP server of a running headless program with the official MCP TypeScript SDK
// (Client and StreamableHTTPClientTransport): connect, list the 22 tools (whose schemas the
// SDK and a JSON Schema compiler accept), call ping, get_state, an unknown tool and one with
// wrong arguments, with no error reported by the client and no repeated GET.
//
// Usage: node sdk_client_test.mjs HOST_PROGRAM
// Exits 77 (skipped) when the SDK is not installed; scripts/setup installs it.
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";

let Client, StreamableHTTPClientTransport, Ajv;
try {
  ({ Client } = await import("@modelcontextprotocol/sdk/client/index.js"));
  ({ StreamableHTTPClientTransport } = await import("@modelcontextprotocol/sdk/client/streamableHttp.js"));
  Ajv = (await import("ajv")).default;
} catch (error) {
  console.log(`SKIP: the MCP SDK is not installed (scripts/setup installs it): ${error.message}`);
  process.exit(77);
}

let host;
let stopping = false;
function fail(message) {
  console.log(`FAIL: ${message}`);
  if (host) host.kill("SIGKILL");
  process.exit(1);
}
function check(condition, message) {
  if (!condition) fail(message);
}

// Starts the host and waits for its "ready ENDPOINT" line.
function startHost(program) {
  host = spawn(program, [], { stdio: ["ignore", "pipe", "inherit"] });
  host.on("exit", (code, signal) => {
    if (!stopping) fail(`host ended early (code ${code}, signal ${signal})`);
  });
  return new Promise((resolve) => {
    const timer = setTimeout(() => fail("host did not become ready"), 120000);
    createInterface({ input: host.stdout }).on("line", (line) => {
      if (!line.startsWith("ready ")) return;
      clearTimeout(timer);
      resolve(line.slice("ready ".length));
    });
  });
}

const endpoint = await startHost(process.argv[2]);

const requests = [];
const countingFetch = (url, init) => {
  requests.push(init?.method ?? "GET");
  return fetch(url, init);
};
const errors = [];
const client = new Client({ name: "quorvel-sdk-test", version: "1.0.0" });
client.onerror = (error) => errors.push(error);
const transport = new StreamableHTTPClientTransport(new URL(endpoint), { fetch: countingFetch });

await client.connect(transport);
check(client.getServerVersion()?.name === "quorvel-automation", "server info");
check(client.getServerCapabilities()?.tools !== undefined, "tools capability");

const { tools } = await client.listTools();
check(tools.length === 22, `22 tools, got ${tools.length}`);
check(tools[0].name === "ping" && tools[21].name === "get_window_size", "tool order");
const ajv = new Ajv({ strict: true });
for (const tool of tools) {
  check(tool.inputSchema.type === "object", `${tool.name}: object schema`);
  try {
    ajv.compile(tool.inputSchema);
  } catch (error) {
    fail(`${tool.name}: schema does not compile: ${error.message}`);
  }
}

const pong = await client.callTool({ name: "ping", arguments: {} });
check(!pong.isError && pong.structuredContent?.pong === true, `ping: ${JSON.stringify(pong)}`);
check(pong.content[0].type === "text" && JSON.parse(pong.content[0].text).pong === true, "ping text");

const state = await client.callTool({ name: "get_state" });
check(!state.isError && Array.isArray(state.structuredContent?.figures),
      `get_state: ${JSON.stringify(state).slice(0, 300)}`);

const unknown = await client.callTool({ name: "nope", arguments: {} });
check(unknown.isError === true && unknown.content[0].text === "Unknown tool: nope",
      `unknown tool: ${JSON.stringify(unknown)}`);

const wrong = await client.callTool({ name: "mouse_move", arguments: { x: "left", y: 1 } });
check(wrong.isError === true && wrong.content[0].text.includes('"x" must be a number'),
      `wrong arguments: ${JSON.stringify(wrong)}`);

await client.ping();

// A second GET would be the client retrying an event stream the server does not offer.
await new Promise((resolve) => setTimeout(resolve, 500));
const gets = requests.filter((method) => method === "GET").length;
check(gets <= 1, `GET sent ${gets} times`);
check(errors.length === 0, `client errors: ${errors.map((e) => e.message).join("; ")}`);
await client.close();

stopping = true;
host.kill("SIGTERM");
const code = await new Promise((resolve) => host.on("exit", (c) => resolve(c)));
check(code === 0, `host exit code ${code}`);
console.log(`mcp sdk client: ok (${requests.length} HTTP requests, ${gets} GET)`);
