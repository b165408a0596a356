// The ES module build names __dirname where Node runs it as a script; as a module it has none,
// and the engine loads nothing beside itself (its .wasm is inside).
var __dirname = '.';
