// Drives a running quorvel-px4 window over MCP with the official MCP TypeScript SDK, as an
// AI agent's client would: list the 22 tools, read the state and the plotted figure, pan it
// with a drag, capture the window, and end the program with SIGTERM (status 0), with no
// error reported by the client.
//
// Usage: node px4_mcp_test.mjs QUORVEL_PX4 ULOG_FILE
// Exits 77 (skipped) without an X display or without the SDK (scripts/setup installs it).
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";

if (!process.env.DISPLAY) {
  console.log("SKIP: no X display");
  process.exit(77);
}
let Client, StreamableHTTPClientTransport;
try {
  ({ Client } = await import("@modelcontextprotocol/sdk/client/index.js"));
  ({ StreamableHTTPClientTransport } = await import("@modelcontextprotocol/sdk/client/streamableHttp.js"));
} catch (error) {
  console.log(`SKIP: the MCP SDK is not installed (scripts/setup installs it): ${error.message}`);
  process.exit(77);
}

let program;
let stopping = false;
const folder = mkdtempSync(join(tmpdir(), "quorvel-px4-mcp-"));
function fail(message) {
  console.log(`FAIL: ${message}`);
  if (program) program.kill("SIGKILL");
  process.exit(1);
}
function check(condition, message) {
  if (!condition) fail(message);
}

const port = await new Promise((resolve) => {
  const probe = createServer().listen(0, "127.0.0.1", () => {
    const { port: p } = probe.address();
    probe.close(() => resolve(p));
  });
});

const output = [];
program = spawn(process.argv[2], ["--ulog", process.argv[3]], {
  stdio: ["ignore", "pipe", "inherit"],
  env: { ...process.env, QUORVEL_MCP_PORT: String(port), QUORVEL_AUTO_SOCKET: join(folder, "auto.sock") },
});
program.on("exit", (code, signal) => {
  if (!stopping) fail(`quorvel-px4 ended early (code ${code}, signal ${signal})`);
});
await new Promise((resolve) => {
  const timer = setTimeout(() => fail("quorvel-px4 did not become ready"), 120000);
  createInterface({ input: program.stdout }).on("line", (line) => {
    output.push(line);
    if (line === "quorvel-px4: ready.  Ctrl+C to exit.") {
      clearTimeout(timer);
      resolve();
    }
  });
});

const errors = [];
const client = new Client({ name: "quorvel-px4-agent-test", version: "1.0.0" });
client.onerror = (error) => errors.push(error);
const endpoint = new URL(`http://127.0.0.1:${port}/mcp`);
// The MCP server starts with the window, after the ready line: try for a while.
for (let attempt = 0; ; ++attempt) {
  try {
    await client.connect(new StreamableHTTPClientTransport(endpoint));
    break;
  } catch (error) {
    if (attempt > 600) fail(`cannot connect: ${error.message}`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}
errors.length = 0;

async function call(name, args = {}) {
  const result = await client.callTool({ name, arguments: args });
  check(!result.isError, `${name}: ${JSON.stringify(result).slice(0, 400)}`);
  return result.structuredContent ?? JSON.parse(result.content[0].text);
}

const { tools } = await client.listTools();
check(tools.length === 22, `22 tools, got ${tools.length}`);
await call("wait_frames", { count: 5 });
const state = await call("get_state");
check(state.figure_count === 1, `state: ${JSON.stringify(state)}`);
const info = await call("get_figure_info", { figure_id: 1 });
const axes = info.axes.filter((a) => a !== null);
check(axes.length >= 2 && axes.every((a) => a.series.length > 0), `presets: ${JSON.stringify(info).slice(0, 400)}`);

const size = await call("get_window_size");
const left = Math.floor(size.width * 0.3) + 80;
// Inside the first subplot: below the bars, some 150 px into its row.
const y = 22 + 48 + 8 + 150;
await call("mouse_drag", { x1: left + 300, y1: y, x2: left + 450, y2: y, steps: 10 });
await call("wait_frames", { count: 3 });
const panned = (await call("get_figure_info", { figure_id: 1 })).axes[0];
check(panned.x_min < axes[0].x_min, `pan: ${axes[0].x_min} -> ${panned.x_min}`);

const shot = join(folder, "window.png");
const captured = await call("capture_window", { path: shot });
check(captured.width === size.width && captured.height === size.height, `capture ${JSON.stringify(captured)}`);
const png = readFileSync(shot);
check(png.subarray(1, 4).toString() === "PNG" && png.readUInt32BE(16) === size.width, "capture is a PNG of the window");

check(errors.length === 0, `client errors: ${errors.map((e) => e.message).join("; ")}`);
await client.close();

stopping = true;
program.kill("SIGTERM");
// "close" comes once the program has ended and its output has been read to the end.
const code = await new Promise((resolve) => program.on("close", (c) => resolve(c)));
rmSync(folder, { recursive: true, force: true });
check(code === 0, `exit code ${code}`);
check(output.includes("quorvel-px4: shutting down."), "no shutdown line");
console.log(`quorvel-px4 mcp client: ok (${axes.length} subplots)`);
