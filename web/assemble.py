#!/usr/bin/env python3
"""Puts the web page and the npm package together from the build's engine and command line.

assemble.py BUILD_DIR VERSION: BUILD_DIR/orvane.html (one file: the worker's source, the engine
and its .wasm inline) and BUILD_DIR/npm/ (the package's folder, ready for `npm pack`).
"""
import json
import pathlib
import re
import shutil
import sys

here = pathlib.Path(__file__).resolve().parent
build = pathlib.Path(sys.argv[1])
version = sys.argv[2]

core = (build / 'orvane-core.mjs').read_text()
engine = (here / 'js' / 'engine.mjs').read_text()
browser_io = (here / 'js' / 'browser_io.mjs').read_text()
zip_file = (here / 'js' / 'zip_file.mjs').read_text()


def classic(module):
    """A module of ours as plain script, to be concatenated: no imports, nothing exported."""
    module = re.sub(r'^import .*;\n', '', module, flags=re.M)
    return re.sub(r'^export (async function|function|class|const) ', r'\1 ', module, flags=re.M)


# The page: a classic worker made from the engine's ES module.
classic_core = core.replace('import.meta.url', 'self.location.href')
classic_core = re.sub(r'export default createOrvaneCore;\s*$', '', classic_core)
worker = '\n'.join([classic_core, classic(engine), classic(zip_file), classic(browser_io), (here / 'page' / 'worker.js').read_text()])
app = (here / 'page' / 'app.js').read_text()
for name, text in (('worker', worker), ('app', app)):
    if '</script' in text.lower():
        sys.exit(f'assemble.py: the {name} source holds "</script"')
page = (here / 'page' / 'page.html').read_text()
page = page.replace('@WORKER@', worker, 1)
page = page.replace('@APP@', app, 1)
# The page is a file of its own, handed on as it is: it carries the licence.
licence = (here.parent / 'LICENSE').read_text().replace('--', '- -')
page = page.replace('<!DOCTYPE html>\n', '<!DOCTYPE html>\n<!--\n' + licence + '-->\n', 1)
(build / 'orvane.html').write_text(page)

# The npm package.
package = build / 'npm'
shutil.rmtree(package, ignore_errors=True)
(package / 'bin').mkdir(parents=True)
for name in ('index.mjs', 'index.d.ts', 'browser.mjs', 'browser.d.ts', 'README.md'):
    shutil.copy(here / 'package' / name, package / name)
for name in ('engine.mjs', 'browser_io.mjs', 'zip_file.mjs'):
    shutil.copy(here / 'js' / name, package / name)
shutil.copy(build / 'orvane-core.mjs', package / 'orvane-core.mjs')
shutil.copy(here.parent / 'LICENSE', package / 'LICENSE')
shutil.copy(build / 'orvane-cli.cjs', package / 'orvane-cli.cjs')
shutil.copyfile(build / 'orvane-cli.wasm', package / 'orvane-cli.wasm')
launcher = (here / 'src' / 'cli_launcher.cjs').read_text()
(package / 'bin' / 'orvane.cjs').write_text('#!/usr/bin/env node\n' + launcher)
(package / 'bin' / 'orvane.cjs').chmod(0o755)
manifest = json.loads((here / 'package' / 'package.json').read_text())
manifest['version'] = version
(package / 'package.json').write_text(json.dumps(manifest, indent=2, ensure_ascii=False) + '\n')
