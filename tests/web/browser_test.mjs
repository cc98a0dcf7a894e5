// TARVELO's web page in headless Chromium: served from a local server, driven by real key,
// mouse, wheel and touch input, with the canvas's own pixels compared with tarvelo_render's
// frames for the same keys, and its rules panel with the controller's explanation call.
//
// Usage: node browser_test.mjs keys|input|pointer|panel PAGE_DIR TARVELO_RENDER EXPLAIN_CYCLE
//            NODE_MODULES WORK_DIR
//   keys:    keyboard, CSS scale, painted rectangles, page size, first frame, idle CPU, quitting
//   input:   the console bytes of keys and the pointer events of mouse, wheel and touch at
//            several CSS scales, on the page that echoes them
//   pointer: clicks, drags, wheel and taps on the input charts, which move the input like the
//            arrow keys do
//   panel:   the rules panel and the spoken line after keys and pointer actions, focus and
//            Tab, the layout beside and below the picture, and axe-core's check of the page
import {spawn, execFileSync} from 'node:child_process';
import {createRequire} from 'node:module';
import fs from 'node:fs';
import path from 'node:path';

const [part, pageDir, renderProgram, explainProgram, modulesDir, workDir] = process.argv.slice(2);
const requireModule = createRequire(path.join(modulesDir, 'package.json'));
const puppeteer = requireModule('puppeteer-core');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';

const kWidth = 640;
const kHeight = 480;
const kPageLimitBytes = 250000;
const kFirstFrameLimitMs = 2000;
// A page waiting for input runs no script at all, and its tasks are the browser's own few
// chores; a program that looked for input 60 times a second would be busy 1.7 % of the time,
// in script 0.09 %.
const kIdleMs = 3000;
const kIdleTaskLimit = 0.01;
const kIdleScriptLimit = 0.0002;

let passed = 0;
let failed = 0;

function check(ok, what)
{
    if (ok) {
        passed++;
    } else {
        failed++;
        console.log(`FAIL: ${what}`);
    }
}

// python3's http.server on a free port of 127.0.0.1; resolves to the server and its port.
function startServer(dir)
{
    const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1',
                                     '--directory', dir],
                         {stdio: ['ignore', 'pipe', 'ignore']});
    return new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error('http.server did not start')), 10000);
        server.stdout.on('data', data => {
            const match = /port (\d+)/.exec(String(data));
            if (match) {
                clearTimeout(timer);
                resolve({server, port: Number(match[1])});
            }
        });
        server.on('exit', () => reject(new Error('http.server ended')));
    });
}

// The 16 colours of tarvelo_render's palette, as 0xRRGGBB to index.
function paletteIndexByColour()
{
    const lines = execFileSync(renderProgram, ['--palette'], {encoding: 'utf8'}).trim().split('\n');
    const byColour = new Map();
    lines.forEach((hex, index) => byColour.set(parseInt(hex, 16), index));
    return byColour;
}

const indexByColour = paletteIndexByColour();
let renderCount = 0;

// tarvelo_render's palette indices for the key names.
function renderedFrame(keys)
{
    const file = path.join(workDir, `frame-${renderCount++}.raw`);
    execFileSync(renderProgram, ['--raw', file, ...keys]);
    return fs.readFileSync(file);
}

// The canvas bitmap as palette indices; 255 for a colour outside the palette.
async function canvasFrame(page)
{
    const base64 = await page.evaluate((width, height) => {
        const canvas = document.querySelector('canvas');
        const data = canvas.getContext('2d').getImageData(0, 0, width, height).data;
        let text = '';
        for (let i = 0; i < data.length; i += 0x8000)
            text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
        return btoa(text);
    }, kWidth, kHeight);
    const rgba = Buffer.from(base64, 'base64');
    const frame = Buffer.alloc(kWidth * kHeight);
    for (let i = 0; i < frame.length; i++) {
        const colour = rgba[4 * i] << 16 | rgba[4 * i + 1] << 8 | rgba[4 * i + 2];
        const index = indexByColour.get(colour);
        frame[i] = index === undefined ? 255 : index;
    }
    return frame;
}

function firstDifference(a, b)
{
    for (let i = 0; i < a.length; i++)
        if (a[i] !== b[i])
            return `(${i % kWidth}, ${Math.floor(i / kWidth)}): ${a[i]} instead of ${b[i]}`;
    return null;
}

// The program has drawn everything for the input so far when it waits for more.
async function waitForProgram(page)
{
    await page.waitForSelector('canvas[data-waiting="yes"]', {timeout: 5000});
}

async function expectFrame(page, keys, what)
{
    await waitForProgram(page);
    const difference = firstDifference(await canvasFrame(page), renderedFrame(keys));
    check(difference === null,
          `${what}: canvas differs from tarvelo_render ${keys.join(' ')} at ${difference}`);
}

// Records every rectangle the page paints, as [left, top, width, height].
function recordPaintedRectangles()
{
    window.paintedRectangles = [];
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function(image, dx, dy, x, y, w, h) {
        window.paintedRectangles.push(
            arguments.length >= 7 ? [dx + x, dy + y, w, h] : [dx, dy, image.width, image.height]);
        return put.apply(this, arguments);
    };
}

async function openPage(browser, port, viewport)
{
    const page = await browser.newPage();
    page.on('pageerror', error => check(false, `page error: ${error.message}`));
    await page.setViewport(viewport);
    await page.evaluateOnNewDocument(recordPaintedRectangles);
    const start = Date.now();
    await page.goto(`http://127.0.0.1:${port}/tarvelo.html`);
    await waitForProgram(page);
    return {page, firstFrameMs: Date.now() - start};
}

// Modifiers of Input.dispatchKeyEvent: 1 Alt, 2 Ctrl, 4 Meta, 8 Shift.
async function dispatchKey(session, {code, key, keyCode, location = 0, modifiers = 0})
{
    const event = {code, key, windowsVirtualKeyCode: keyCode, location, modifiers};
    const typesText = key.length === 1 && (modifiers & 7) === 0;
    const down = typesText ? {type: 'keyDown', text: key, unmodifiedText: key}
                           : {type: 'rawKeyDown'};
    await session.send('Input.dispatchKeyEvent', {...event, ...down});
    await session.send('Input.dispatchKeyEvent', {...event, type: 'keyUp'});
}

// A keypad key as the browser gets it: with Num Lock on it types its digit, with Num Lock off
// it has the key of the arrow or navigation key it stands for; the code is the keypad's.
async function pressKeypad(page, code, key, keyCode)
{
    const session = await page.createCDPSession();
    await dispatchKey(session, {code, key, keyCode, location: 3});
    await session.detach();
}

// Each step: what to press on the page, and the tarvelo_render key names it stands for.
const kKeySteps = [
    {press: ['ArrowUp', 'ArrowUp', 'ArrowUp'], keys: ['up', 'up', 'up']},
    {press: ['ArrowLeft', 'ArrowLeft', 'ArrowRight', 'ArrowLeft'], keys: ['left*3', 'right']},
    {press: ['ArrowDown'], keys: ['down']},
    {keypad: ['Numpad8', 'ArrowUp', 38], keys: ['kp8']},
    {keypad: ['Numpad4', 'ArrowLeft', 37], keys: ['kp4']},
    {keypad: ['Numpad2', 'ArrowDown', 40], keys: ['kp2']},
    {keypad: ['Numpad6', 'ArrowRight', 39], keys: ['kp6']},
    // With Num Lock on the keypad types digits.
    {keypad: ['Numpad8', '8', 104], keys: ['8']},
    {keypad: ['Numpad6', '6', 102], keys: ['6']},
    {press: ['F1', 'F10', 'Escape', 'Home', 'Enter', 'x', 'Digit7'], keys: ['f1', 'f10', 'esc',
                                                                           'home', 'enter', 'x',
                                                                           '7']},
    {press: Array(30).fill('ArrowRight'), keys: ['right*30']},
];

async function pressAll(page, names)
{
    for (const name of names)
        await page.keyboard.press(name);
}

async function endedText(page)
{
    await page.waitForFunction(
        () => document.getElementById('status').textContent.includes('TARVELO has ended'),
        {timeout: 5000});
    return page.evaluate(() => ({
        status: document.getElementById('status').textContent,
        canvasShown: getComputedStyle(document.querySelector('canvas')).display !== 'none',
    }));
}

async function expectEnded(page, what)
{
    let ended = null;
    try {
        ended = await endedText(page);
    } catch (error) {
        check(false, `${what}: the page never says that TARVELO has ended`);
        return;
    }
    check(/Reload the page to start it again/.test(ended.status),
          `${what}: the page does not say how to start again: "${ended.status}"`);
    check(!ended.canvasShown, `${what}: the ended program's canvas is still shown`);
}

// Resize events of a new viewport are handled by the time the page draws its next frame.
async function nextFrame(page)
{
    await page.evaluate(() => new Promise(
        resolve => requestAnimationFrame(() => requestAnimationFrame(() => resolve()))));
}

async function testKeys(browser, port)
{
    const sizes = ['tarvelo.html', 'tarvelo.js', 'tarvelo.wasm'].map(
        name => fs.statSync(path.join(pageDir, name)).size);
    const total = sizes.reduce((a, b) => a + b, 0);
    console.log(`page size: ${total} bytes (html ${sizes[0]}, js ${sizes[1]}, wasm ${sizes[2]})`);
    check(total < kPageLimitBytes, `page, script and wasm are ${total} bytes`);

    const {page, firstFrameMs} = await openPage(browser, port, {width: 1400, height: 1000});
    console.log(`first frame: ${firstFrameMs} ms`);
    check(firstFrameMs < kFirstFrameLimitMs, `first frame after ${firstFrameMs} ms`);
    await expectFrame(page, [], 'first frame');
    await checkIdle(page);

    // The largest whole scale that fits the window, or the picture shrunk to fit below
    // 640 x 480, whether the rules panel is beside the picture or below it.
    for (const [width, height, cssWidth, cssHeight] of [
             [1400, 1000, 1280, 960], [2000, 1450, 1920, 1440], [2700, 1500, 1920, 1440],
             [1000, 1000, 640, 480],
             [700, 500, 640, 480], [1279, 2000, 640, 480], [320, 480, 320, 240]]) {
        await page.setViewport({width, height});
        await nextFrame(page);
        const shown = await page.evaluate(() => {
            const canvas = document.querySelector('canvas');
            const box = canvas.getBoundingClientRect();
            return {
                width: box.width, height: box.height, bitmap: [canvas.width, canvas.height],
                rendering: getComputedStyle(canvas).imageRendering,
            };
        });
        check(shown.width === cssWidth && shown.height === cssHeight,
              `in ${width} x ${height} the canvas is shown ${shown.width} x ${shown.height}, ` +
                  `not ${cssWidth} x ${cssHeight}`);
        check(shown.bitmap[0] === kWidth && shown.bitmap[1] === kHeight,
              `canvas bitmap is ${shown.bitmap.join(' x ')}`);
        check(shown.rendering === 'pixelated', `canvas image-rendering is ${shown.rendering}`);
    }
    await page.setViewport({width: 1400, height: 1000});

    let keys = [];
    for (const step of kKeySteps) {
        const before = await canvasFrame(page);
        await page.evaluate(() => { window.paintedRectangles = []; });
        if (step.keypad)
            await pressKeypad(page, ...step.keypad);
        else
            await pressAll(page, step.press);
        keys = keys.concat(step.keys);
        const what = `after ${step.press ? step.press.join(' ') : step.keypad.slice(0, 2).join(' as ')}`;
        await expectFrame(page, keys, what);
        await checkPaintedRectangles(page, before, await canvasFrame(page), what);
    }

    // Ctrl and Alt make shortcuts, not typing: Ctrl+Q does not quit.
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyQ');
    await page.keyboard.up('Control');
    await expectFrame(page, keys, 'after Ctrl+Q');

    await page.keyboard.press('KeyQ');
    await expectEnded(page, 'q');

    // Reloading starts the program again; Shift+Q ends it as well.
    await page.reload();
    await waitForProgram(page);
    await expectFrame(page, [], 'first frame after reload');
    await page.keyboard.down('Shift');
    await page.keyboard.press('KeyQ');
    await page.keyboard.up('Shift');
    await expectEnded(page, 'Shift+Q');
    await page.close();
}

// The share of the idle time that the page spent on tasks and on script, from Chromium's
// own counters.
async function checkIdle(page)
{
    const before = await page.metrics();
    await new Promise(resolve => setTimeout(resolve, kIdleMs));
    const after = await page.metrics();
    const task = (after.TaskDuration - before.TaskDuration) * 1000 / kIdleMs;
    const script = (after.ScriptDuration - before.ScriptDuration) * 1000 / kIdleMs;
    console.log(`idle for ${kIdleMs} ms: tasks ${(task * 100).toFixed(3)} %, ` +
                `script ${(script * 100).toFixed(3)} % of the time`);
    check(task < kIdleTaskLimit, `a waiting page is busy ${(task * 100).toFixed(3)} % of the time`);
    check(script < kIdleScriptLimit,
          `a waiting page runs script ${(script * 100).toFixed(3)} % of the time`);
    check(await page.$('canvas[data-waiting="yes"]') !== null, 'the program stopped waiting');
}

// Only the changed part is painted: one rectangle per present, together holding every pixel
// that changed, and none of them the whole picture.
async function checkPaintedRectangles(page, before, after, what)
{
    const rectangles = await page.evaluate(() => window.paintedRectangles);
    let outside = null;
    for (let i = 0; i < after.length && outside === null; i++) {
        if (before[i] === after[i])
            continue;
        const x = i % kWidth, y = Math.floor(i / kWidth);
        if (!rectangles.some(([l, t, w, h]) => x >= l && x < l + w && y >= t && y < t + h))
            outside = `(${x}, ${y})`;
    }
    check(outside === null, `${what}: changed pixel ${outside} lies in no painted rectangle`);
    const whole = rectangles.find(([, , w, h]) => w * h === kWidth * kHeight);
    check(whole === undefined, `${what}: the whole picture was painted`);
}

// The input charts: temperature 40..120 F and humidity 20..100 % over the plot columns
// 32..288 of their 320 x 150 panels at (319, 0) and (319, 150), 3.2 columns per unit; a
// press, drag or tap in a plot (rows 25..130) moves the input to the nearest value, as many
// up/down or right/left presses would, and a wheel notch is one such press.
const kCharts = {
    temperature: {left: 319, top: 0, lowest: 40, start: 72, raise: 'up', lower: 'down'},
    humidity: {left: 319, top: 150, lowest: 20, start: 45, raise: 'right', lower: 'left'},
};

function chartPoint(chart, value)
{
    return {x: chart.left + 32 + (value - chart.lowest) * 3.2, y: chart.top + 80};
}

async function testPointer(browser, port)
{
    const {page} = await openPage(browser, port, {width: 1400, height: 1000, hasTouch: true});
    const value = {temperature: kCharts.temperature.start, humidity: kCharts.humidity.start};
    let keys = [];
    const moveTo = (name, target) => {
        const chart = kCharts[name];
        const steps = target - value[name];
        if (steps !== 0)
            keys.push(`${steps > 0 ? chart.raise : chart.lower}*${Math.abs(steps)}`);
        value[name] = target;
    };
    const at = (name, target) => {
        const point = chartPoint(kCharts[name], target);
        return pagePointOfPixel(page, point.x, point.y);
    };

    let p = await at('temperature', 80);
    await page.mouse.click(p.x, p.y);
    moveTo('temperature', 80);
    await expectFrame(page, keys, 'click on the temperature chart at 80 F');

    p = await at('humidity', 70);
    await page.mouse.click(p.x, p.y);
    moveTo('humidity', 70);
    await expectFrame(page, keys, 'click on the humidity chart at 70 %');

    p = await at('temperature', 60);
    await page.mouse.move(p.x, p.y);
    await page.mouse.down();
    moveTo('temperature', 60);
    await expectFrame(page, keys, 'press on the temperature chart at 60 F');
    p = await at('temperature', 100);
    await page.mouse.move(p.x, p.y, {steps: 4});
    await page.mouse.up();
    moveTo('temperature', 100);
    await expectFrame(page, keys, 'drag on the temperature chart to 100 F');

    await page.mouse.wheel({deltaY: -100});
    moveTo('temperature', 101);
    await expectFrame(page, keys, 'wheel up over the temperature chart');
    p = await at('humidity', 50);
    await page.mouse.move(p.x, p.y);
    await page.mouse.wheel({deltaY: 100});
    moveTo('humidity', 69);
    await expectFrame(page, keys, 'wheel down over the humidity chart');

    p = await at('humidity', 30);
    await page.touchscreen.tap(p.x, p.y);
    moveTo('humidity', 30);
    await expectFrame(page, keys, 'tap on the humidity chart at 30 %');

    // On a phone's screen the picture is shrunk, a CSS pixel is 1.78 picture pixels, and the
    // values 3.2 columns apart are still told apart.
    await page.setViewport({width: 360, height: 640, hasTouch: true});
    await nextFrame(page);
    p = await at('temperature', 55);
    await page.touchscreen.tap(p.x, p.y);
    moveTo('temperature', 55);
    await expectFrame(page, keys, 'tap on the temperature chart at 55 F on a phone');
    await page.close();
}

// The console bytes of each key, from the PC keyboard's scan codes: grey arrows and
// navigation keys lead with 224, F1..F10 and the keypad's arrows with 0, F11 and F12 with
// 224; text gives its ASCII byte, taken from the key's character rather than its place.
// Each case: the key event as the browser gets it, and the bytes it must give.
const kKeyBytes = [
    {code: 'ArrowUp', key: 'ArrowUp', keyCode: 38, bytes: [224, 72]},
    {code: 'ArrowDown', key: 'ArrowDown', keyCode: 40, bytes: [224, 80]},
    {code: 'ArrowLeft', key: 'ArrowLeft', keyCode: 37, bytes: [224, 75]},
    {code: 'ArrowRight', key: 'ArrowRight', keyCode: 39, bytes: [224, 77]},
    {code: 'Home', key: 'Home', keyCode: 36, bytes: [224, 71]},
    {code: 'End', key: 'End', keyCode: 35, bytes: [224, 79]},
    {code: 'PageUp', key: 'PageUp', keyCode: 33, bytes: [224, 73]},
    {code: 'PageDown', key: 'PageDown', keyCode: 34, bytes: [224, 81]},
    {code: 'Insert', key: 'Insert', keyCode: 45, bytes: [224, 82]},
    {code: 'Delete', key: 'Delete', keyCode: 46, bytes: [224, 83]},
    {code: 'F1', key: 'F1', keyCode: 112, bytes: [0, 59]},
    {code: 'F5', key: 'F5', keyCode: 116, bytes: [0, 63], browserKeeps: true},
    {code: 'F10', key: 'F10', keyCode: 121, bytes: [0, 68]},
    {code: 'F11', key: 'F11', keyCode: 122, bytes: [224, 133], browserKeeps: true},
    {code: 'F12', key: 'F12', keyCode: 123, bytes: [224, 134], browserKeeps: true},
    {code: 'Enter', key: 'Enter', keyCode: 13, bytes: [13]},
    {code: 'NumpadEnter', key: 'Enter', keyCode: 13, bytes: [13], location: 3},
    {code: 'Escape', key: 'Escape', keyCode: 27, bytes: [27]},
    {code: 'Tab', key: 'Tab', keyCode: 9, bytes: [9], browserKeeps: true},
    {code: 'Backspace', key: 'Backspace', keyCode: 8, bytes: [8]},
    // Num Lock off: the keypad's arrows and navigation keys.
    {code: 'Numpad8', key: 'ArrowUp', keyCode: 38, bytes: [0, 72], location: 3},
    {code: 'Numpad2', key: 'ArrowDown', keyCode: 40, bytes: [0, 80], location: 3},
    {code: 'Numpad4', key: 'ArrowLeft', keyCode: 37, bytes: [0, 75], location: 3},
    {code: 'Numpad6', key: 'ArrowRight', keyCode: 39, bytes: [0, 77], location: 3},
    {code: 'Numpad7', key: 'Home', keyCode: 36, bytes: [0, 71], location: 3},
    {code: 'Numpad3', key: 'PageDown', keyCode: 34, bytes: [0, 81], location: 3},
    {code: 'Numpad5', key: 'Clear', keyCode: 12, bytes: [], location: 3},
    // Num Lock on: the keypad types digits.
    {code: 'Numpad8', key: '8', keyCode: 104, bytes: [56], location: 3},
    {code: 'NumpadDecimal', key: '.', keyCode: 110, bytes: [46], location: 3},
    {code: 'KeyQ', key: 'q', keyCode: 81, bytes: [113]},
    {code: 'KeyQ', key: 'Q', keyCode: 81, bytes: [81], modifiers: 8},
    {code: 'KeyX', key: 'x', keyCode: 88, bytes: [120]},
    {code: 'Digit7', key: '7', keyCode: 55, bytes: [55]},
    {code: 'Space', key: ' ', keyCode: 32, bytes: [32]},
    // Another layout: the character decides, not the key's place (AZERTY's A is at KeyQ).
    {code: 'KeyA', key: 'q', keyCode: 81, bytes: [113]},
    {code: 'KeyQ', key: 'a', keyCode: 65, bytes: [97]},
    {code: 'Semicolon', key: 'm', keyCode: 77, bytes: [109]},
    // Shortcuts and characters outside ASCII give nothing.
    {code: 'KeyQ', key: 'q', keyCode: 81, bytes: [], modifiers: 2},
    {code: 'KeyQ', key: 'q', keyCode: 81, bytes: [], modifiers: 1},
    {code: 'KeyQ', key: 'q', keyCode: 81, bytes: [], modifiers: 4},
    {code: 'Digit2', key: 'é', keyCode: 50, bytes: []},
    {code: 'ShiftLeft', key: 'Shift', keyCode: 16, bytes: [], modifiers: 8},
];

// What the echo page printed since the last call.
async function takeEchoed(page)
{
    await waitForProgram(page);
    return page.evaluate(() => echoed.splice(0));
}

async function testKeyBytes(page)
{
    const session = await page.createCDPSession();
    for (const step of kKeyBytes) {
        await page.evaluate(() => { prevented.length = 0; });
        await dispatchKey(session, step);
        const what = `${step.code} as "${step.key}"${step.modifiers ? ` with modifiers ${step.modifiers}` : ''}`;
        const echoed = await takeEchoed(page);
        const expected = step.bytes.map(b => `key ${b}`);
        check(echoed.join(',') === expected.join(','),
              `${what} gives [${echoed.join(', ')}], not [${expected.join(', ')}]`);
        // Keys that give bytes are the program's, except the browser's own few; others are
        // left to the browser.
        const keptFromBrowser = step.bytes.length > 0 && !step.browserKeeps;
        await page.waitForFunction(() => prevented.length > 0, {timeout: 2000});
        const seen = await page.evaluate(() => prevented[0]);
        check(seen === `${step.code} ${keptFromBrowser}`,
              `${what}: default action ${seen}, expected prevented ${keptFromBrowser}`);
    }
    await session.detach();
}

// The page point of a picture pixel's centre, rounded to whole CSS pixels as touch and wheel
// events are, and the picture pixel that this page point lies in: a page offset divided by
// the canvas's CSS scale, rounded down.
async function pagePointOfPixel(page, x, y)
{
    const box = await page.evaluate(() => {
        const r = document.querySelector('canvas').getBoundingClientRect();
        return {left: r.left, top: r.top, scale: r.width / 640};
    });
    const pageX = Math.round(box.left + (x + 0.5) * box.scale);
    const pageY = Math.round(box.top + (y + 0.5) * box.scale);
    return {
        x: pageX, y: pageY,
        at: `${Math.floor((pageX - box.left) / box.scale)} ${Math.floor((pageY - box.top) / box.scale)}`,
    };
}

async function expectEchoed(page, expected, what)
{
    const echoed = await takeEchoed(page);
    check(echoed.join(',') === expected.join(','),
          `${what}: [${echoed.join(', ')}], not [${expected.join(', ')}]`);
}

// Pointer events as the core numbers them: press 1, release 2, motion 3, wheel 4; buttons
// left 1, middle 2, right 3, and as held during motion the mask bit (button - 1). The drag
// leaves the canvas towards outside, a pixel beyond its edge.
async function testPointerEvents(page, scale, outside)
{
    const at = (x, y) => pagePointOfPixel(page, x, y);
    const where = `at CSS scale ${scale}`;
    let p = await at(100, 50);
    await page.mouse.click(p.x, p.y);
    await expectEchoed(page, [`pointer 1 ${p.at} 1 0`, `pointer 2 ${p.at} 1 0`],
                       `left click on (100, 50) ${where}`);

    p = await at(638, 478);
    await page.mouse.click(p.x, p.y, {button: 'right'});
    await expectEchoed(page, [`pointer 1 ${p.at} 3 0`, `pointer 2 ${p.at} 3 0`],
                       `right click on (638, 478) ${where}`);
    p = await at(0, 0);
    await page.mouse.click(p.x, p.y, {button: 'middle'});
    await expectEchoed(page, [`pointer 1 ${p.at} 2 0`, `pointer 2 ${p.at} 2 0`],
                       `middle click on (0, 0) ${where}`);

    // Motion counts only with a button held; a drag goes on beyond the canvas's edge, and a
    // second button pressed and released during it is a press and a release of its own.
    p = await at(300, 200);
    await page.mouse.move(p.x, p.y);
    await expectEchoed(page, [], `motion without a button ${where}`);
    await page.mouse.down();
    await expectEchoed(page, [`pointer 1 ${p.at} 1 0`], `press on (300, 200) ${where}`);
    p = await at(320, 260);
    await page.mouse.move(p.x, p.y);
    await expectEchoed(page, [`pointer 3 ${p.at} 1 0`], `drag to (320, 260) ${where}`);
    p = await at(...outside);
    await page.mouse.move(p.x, p.y);
    await expectEchoed(page, [`pointer 3 ${p.at} 1 0`], `drag out to (${outside}) ${where}`);
    await page.mouse.down({button: 'right'});
    await expectEchoed(page, [`pointer 1 ${p.at} 3 0`], `right press during the drag ${where}`);
    p = await at(outside[0] - 20, outside[1] - 20);
    await page.mouse.move(p.x, p.y);
    await expectEchoed(page, [`pointer 3 ${p.at} 5 0`], `drag with both buttons ${where}`);
    await page.mouse.up({button: 'right'});
    await page.mouse.up();
    await expectEchoed(page, [`pointer 2 ${p.at} 3 0`, `pointer 2 ${p.at} 1 0`],
                       `release of both ${where}`);

    p = await at(400, 100);
    await page.mouse.move(p.x, p.y);
    await page.mouse.wheel({deltaY: -100});
    await expectEchoed(page, [`pointer 4 ${p.at} 0 1`], `wheel up a notch ${where}`);
    await page.mouse.wheel({deltaY: 300});
    await expectEchoed(page, [`pointer 4 ${p.at} 0 -3`], `wheel down three notches ${where}`);

    p = await at(200, 400);
    await page.touchscreen.tap(p.x, p.y);
    await expectEchoed(page, [`pointer 1 ${p.at} 1 0`, `pointer 2 ${p.at} 1 0`],
                       `tap on (200, 400) ${where}`);
}

// Keys sent by page script in one task reach the program only after the task, more of them
// than the program's queue of 256 holds: 255 x and then cursor up, whose lead byte would be
// the 256th entry. None may be lost and the scan code must stay with its lead byte, so a
// later M (77) is read as itself and not as the scan code of cursor right.
async function testKeysInOneTask(page)
{
    await page.evaluate(() => {
        const key = (code, key) => window.dispatchEvent(
            new KeyboardEvent('keydown', {code, key, bubbles: true, cancelable: true}));
        for (let i = 0; i < 255; i++)
            key('KeyX', 'x');
        key('ArrowUp', 'ArrowUp');
        key('KeyM', 'M');
    });
    const expected = [...Array(255).fill('key 120'), 'key 224', 'key 72', 'key 77'];
    const echoed = [];
    for (let i = 0; i < 50 && echoed.length < expected.length; i++)
        echoed.push(...await takeEchoed(page));
    check(echoed.join(',') === expected.join(','),
          `255 x, cursor up and M in one task gave ${echoed.length} bytes ending in ` +
          `[${echoed.slice(252).join(', ')}], not 255 x then [key 224, key 72, key 77]`);
}

// A wheel turn of any size scrolls its own way: the count of notches is bounded to 1,000
// before it reaches the program's int, so 2.5e11 pixels down is 1,000 notches down, not a
// count that wrapped round to a turn up.
async function testHugeWheelTurns(page)
{
    const p = await pagePointOfPixel(page, 400, 100);
    for (const [deltaY, notches] of [[2.5e11, -1000], [-2.5e11, 1000], [1e300, -1000],
                                     [150000, -1000], [99900, -999]]) {
        await page.evaluate(({x, y, deltaY}) => {
            document.querySelector('canvas').dispatchEvent(new WheelEvent('wheel', {
                deltaY, deltaMode: 0, clientX: x, clientY: y, bubbles: true, cancelable: true}));
        }, {x: p.x, y: p.y, deltaY});
        await expectEchoed(page, [`pointer 4 ${p.at} 0 ${notches}`], `wheel turn of ${deltaY} pixels`);
    }
}

async function testInput(browser, port)
{
    const page = await browser.newPage();
    page.on('pageerror', error => check(false, `page error: ${error.message}`));
    await page.setViewport({width: 1400, height: 1000, hasTouch: true});
    await page.goto(`http://127.0.0.1:${port}/input_echo.html`);
    await takeEchoed(page);
    await testKeyBytes(page);
    await testKeysInOneTask(page);
    await testHugeWheelTurns(page);
    // Whole scales, and a phone's 0.5625 below the picture's own size.
    for (const [width, height, scale, outside] of [[1400, 1000, 2, [-10, 300]],
                                                   [800, 600, 1, [-10, 300]],
                                                   [360, 640, 0.5625, [300, 490]]]) {
        await page.setViewport({width, height, hasTouch: true});
        await nextFrame(page);
        await testPointerEvents(page, scale, outside);
    }
    await page.close();
}

// The seven rules in the words of the panel, in firing order.
const kRuleWords = [
    'IF humidity is WET THEN fan speed is HIGH',
    'IF temperature is COOL AND humidity is DRY THEN fan speed is MED',
    'IF temperature is COOL AND humidity is MOIST THEN fan speed is HIGH',
    'IF temperature is WARM AND humidity is DRY THEN fan speed is LOW',
    'IF temperature is WARM AND humidity is MOIST THEN fan speed is MED',
    'IF temperature is HOT AND humidity is DRY THEN fan speed is MED',
    'IF temperature is HOT AND humidity is MOIST THEN fan speed is HIGH',
];
const kSetNames = ['LOW', 'MED', 'HIGH'];

// The explanation call's values for each temperature and humidity pair.
function explained(pairs)
{
    const text = execFileSync(explainProgram, pairs.flat().map(String), {encoding: 'utf8'});
    return text.trim().split('\n').map(line => JSON.parse(line));
}

// What a screen reader is told of a cycle.
function spokenLine(E)
{
    return `Temperature ${E.To.toFixed(2)} degrees Fahrenheit, humidity ${E.Ho.toFixed(2)} ` +
           `percent, fan speed ${E.FSo.toFixed(2)} rpm.`;
}

// The panel as shown, and every line the live region was given since the page opened.
async function readPanel(page)
{
    return page.evaluate(() => {
        const text = id => document.getElementById(id).textContent;
        const rows = selector => [...document.querySelectorAll(selector)].map(tr => ({
            cells: [...tr.cells].map(cell => cell.textContent.trim()),
            className: tr.className,
            colour: getComputedStyle(tr).color,
            weight: getComputedStyle(tr).fontWeight,
        }));
        return {
            temperature: text('temperature'), humidity: text('humidity'),
            fanSpeed: text('fan-speed'), rules: rows('#rules tbody tr'),
            strengths: rows('#strengths tbody tr'), spoken: window.spokenLines.slice(),
        };
    });
}

// Records every text the live region is given, and checks that it is a polite one.
function recordSpokenLines()
{
    window.spokenLines = [];
    document.addEventListener('DOMContentLoaded', () => {
        const region = document.querySelector('[aria-live]');
        new MutationObserver(() => window.spokenLines.push(region.textContent))
            .observe(region, {childList: true, characterData: true, subtree: true});
    });
}

// The panel against the explanation call's E: two decimals for the inputs and the fan speed,
// four for antecedents and strengths, the deciding rule of each strength marked and named,
// rules at zero dimmed.
function checkPanel(shown, E, what)
{
    const expect = (got, wanted, name) =>
        check(got === wanted, `${what}: ${name} shows "${got}", not "${wanted}"`);
    expect(shown.temperature, E.To.toFixed(2), 'temperature');
    expect(shown.humidity, E.Ho.toFixed(2), 'humidity');
    expect(shown.fanSpeed, E.FSo.toFixed(2), 'fan speed');
    check(shown.rules.length === 7, `${what}: ${shown.rules.length} rule rows`);
    shown.rules.forEach((row, i) => {
        const decides = kSetNames.filter((name, s) => E.deciding[s] === i + 1);
        const kind = decides.length > 0 ? 'decides' : E.antecedent[i] === 0 ? 'at-zero' : '';
        expect(row.cells.join(' | '),
               [String(i + 1), kRuleWords[i], E.antecedent[i].toFixed(4), decides.join(' ')]
                   .join(' | '),
               `rule ${i + 1}`);
        expect(row.className, kind, `rule ${i + 1}'s marking`);
    });
    check(shown.strengths.length === 3, `${what}: ${shown.strengths.length} strength rows`);
    shown.strengths.forEach((row, s) => {
        const by = E.deciding[s] > 0 ? `rule ${E.deciding[s]}` : 'no rule';
        expect(row.cells.join(' | '), [kSetNames[s], E.strength[s].toFixed(4), by].join(' | '),
               `${kSetNames[s]} strength`);
    });
}

// Marked, dimmed and plain rows look different from each other.
function checkRowLooks(rows, what)
{
    const look = kind => rows.filter(row => row.className === kind)
                             .map(row => `${row.colour} ${row.weight}`);
    const kinds = ['decides', 'at-zero', ''].map(look);
    kinds.forEach(looks => check(new Set(looks).size <= 1, `${what}: rows of a kind differ`));
    const seen = kinds.filter(looks => looks.length > 0).map(looks => looks[0]);
    check(new Set(seen).size === seen.length,
          `${what}: marked, dimmed and plain rules look alike: ${seen.join('; ')}`);
}

// axe-core's rules run inside the page; resolves to its violations.
async function runAxe(page, what)
{
    await page.addScriptTag({path: requireModule.resolve('axe-core/axe.min.js')});
    const result = await page.evaluate(async () => {
        const r = await axe.run(document);
        return {
            version: axe.version, passes: r.passes.length,
            incomplete: r.incomplete.map(v => `${v.id}: ${v.nodes.length} nodes`),
            violations: r.violations.map(v => `${v.id} (${v.impact}): ${v.help} at ` +
                                                  v.nodes.map(n => n.target.join(' ')).join(', ')),
        };
    });
    console.log(`axe-core ${result.version} on the ${what}: ${result.violations.length} ` +
                `violations, ${result.passes} rules passed, ${result.incomplete.length} to review` +
                (result.incomplete.length > 0 ? ` (${result.incomplete.join(', ')})` : ''));
    result.violations.forEach(v => check(false, `axe-core on the ${what}: ${v}`));
}

async function boxes(page)
{
    return page.evaluate(() => {
        const box = element => {
            const r = element.getBoundingClientRect();
            return {left: r.left, top: r.top, right: r.right, bottom: r.bottom};
        };
        return {
            canvas: box(document.querySelector('canvas')),
            panel: box(document.getElementById('rules-panel')),
        };
    });
}

async function testPanel(browser, port)
{
    const page = await browser.newPage();
    page.on('pageerror', error => check(false, `page error: ${error.message}`));
    await page.setViewport({width: 1800, height: 1000, hasTouch: true});
    await page.evaluateOnNewDocument(recordSpokenLines);
    await page.goto(`http://127.0.0.1:${port}/tarvelo.html`);
    await waitForProgram(page);

    check(await page.evaluate(() => document.activeElement === document.querySelector('canvas')),
          'the keyboard focus does not start on the canvas');
    const about = await page.evaluate(() => ({
        heading: document.querySelector('h1') && document.querySelector('h1').textContent,
        alternative: document.querySelector('canvas').getAttribute('aria-label'),
        fallback: document.querySelector('canvas').textContent.trim(),
        keys: document.getElementById('keys').textContent.replace(/\s+/g, ' '),
        live: document.getElementById('spoken').getAttribute('aria-live'),
    }));
    check(/TARVELO/.test(about.heading || ''), `the page's heading is "${about.heading}"`);
    check(/temperature/.test(about.alternative || '') && about.fallback.length > 0,
          'the canvas has no text alternative');
    check(/Up.*Down.*temperature.*Right.*Left.*humidity.*Q.*quits/i.test(about.keys),
          `the line on the keys says "${about.keys}"`);
    check(about.live === 'polite', `the live region is aria-live="${about.live}"`);

    // The first cycle, at 72 F and 45 %: rule 4 sets LOW to 0.45, rule 2 MED to 0.3 (rule 5's
    // 0.15 does not replace it), rule 3 HIGH to 0.1, 613.89 rpm; rules 1, 6 and 7 are at zero.
    let shown = await readPanel(page);
    const [first] = explained([[72, 45]]);
    checkPanel(shown, first, 'first cycle');
    check(shown.fanSpeed === '613.89', `first cycle: fan speed ${shown.fanSpeed}, not 613.89`);
    check(shown.strengths.map(row => row.cells.slice(1).join(' ')).join(', ') ===
              '0.4500 rule 4, 0.3000 rule 2, 0.1000 rule 3',
          `first cycle: strengths ${shown.strengths.map(row => row.cells.join(' ')).join(', ')}`);
    check(shown.rules.map(row => row.className).join(',') ===
              'at-zero,decides,decides,decides,,at-zero,at-zero',
          `first cycle: rules marked ${shown.rules.map(row => row.className).join(',')}`);
    check(shown.rules[4].cells[2] === '0.1500', `rule 5's antecedent is ${shown.rules[4].cells[2]}`);
    checkRowLooks(shown.rules, 'first cycle');
    check(shown.spoken.length === 1 && shown.spoken[0] === spokenLine(first),
          `first cycle: the live region said ${JSON.stringify(shown.spoken)}`);

    // Each step: keys, the inputs they lead to, and where it is worked out by hand, the fan
    // speed.
    let t = 72, h = 45;
    let keys = [];
    const steps = [
        {press: Array(8).fill('ArrowUp')},
        {press: Array(15).fill('ArrowRight'), fanSpeed: '750.00'},            // 80 F, 60 %
        {press: Array(45).fill('ArrowLeft'), fanSpeed: '458.33'},             // 80 F, 20 %
        {press: [...Array(10).fill('ArrowDown'), ...Array(50).fill('ArrowRight')],
         fanSpeed: '968.75'},                                                  // 70 F, 70 %
        {press: Array(5).fill('ArrowRight'), fanSpeed: '1012.50'},            // 70 F, 75 %
        {press: ['x', 'F1']},
        {press: [...Array(60).fill('ArrowUp'), 'ArrowRight'], fanSpeed: '1041.67'}, // 120, 76
    ];
    const move = {ArrowUp: [1, 0], ArrowDown: [-1, 0], ArrowRight: [0, 1], ArrowLeft: [0, -1]};
    const keyName = {ArrowUp: 'up', ArrowDown: 'down', ArrowRight: 'right', ArrowLeft: 'left',
                     x: 'x', F1: 'f1', Tab: 'tab'};
    let spokenCount = shown.spoken.length;
    const pressAndCheck = async (press, what, fanSpeed) => {
        const pairs = [];
        for (const name of press) {
            const [dt, dh] = move[name] || [0, 0];
            t = Math.min(120, Math.max(40, t + dt));
            h = Math.min(100, Math.max(20, h + dh));
            pairs.push([t, h]);
            keys.push(keyName[name]);
            await page.keyboard.press(name);
        }
        await expectFrame(page, keys, `${what}: canvas`);
        const expected = explained(pairs);
        shown = await readPanel(page);
        checkPanel(shown, expected[expected.length - 1], what);
        if (fanSpeed)
            check(shown.fanSpeed === fanSpeed, `${what}: fan speed ${shown.fanSpeed}, not ${fanSpeed}`);
        // One line a key, each with that key's values.
        const said = shown.spoken.slice(spokenCount);
        const wanted = expected.map(spokenLine);
        check(said.join('\n') === wanted.join('\n'),
              `${what}: the live region said\n  ${said.join('\n  ')}\nnot\n  ${wanted.join('\n  ')}`);
        spokenCount = shown.spoken.length;
    };
    for (const step of steps) {
        await pressAndCheck(step.press, `after ${step.press.slice(0, 3).join(' ')}` +
                                            `${step.press.length > 3 ? ` ... (${step.press.length})` : ''}`,
                            step.fanSpeed);
        checkRowLooks(shown.rules, `at ${t} F, ${h} %`);
        // The page as README shows it, at 70 F and 70 %.
        if (t === 70 && h === 70)
            await page.screenshot({path: path.join(workDir, 'page.png')});
    }

    // Pointer actions are said once they settle: nothing while the button is held, then the
    // values where it let go.
    const at = async (chart, value) => {
        const point = chartPoint(kCharts[chart], value);
        return pagePointOfPixel(page, point.x, point.y);
    };
    let p = await at('temperature', 60);
    await page.mouse.move(p.x, p.y);
    await page.mouse.down();
    await waitForProgram(page);
    p = await at('temperature', 90);
    await page.mouse.move(p.x, p.y, {steps: 5});
    await waitForProgram(page);
    shown = await readPanel(page);
    check(shown.spoken.length === spokenCount,
          `a held drag was said: ${JSON.stringify(shown.spoken.slice(spokenCount))}`);
    checkPanel(shown, explained([[90, h]])[0], 'during a drag to 90 F');
    // Once the action settled: the frame of the same moves by keys, the panel at the new
    // values, and one spoken line with them.
    const checkSettled = async (key, what) => {
        await waitForProgram(page);
        keys.push(key);
        await expectFrame(page, keys, `${what}: canvas`);
        shown = await readPanel(page);
        const E = explained([[t, h]])[0];
        checkPanel(shown, E, what);
        check(shown.spoken.slice(spokenCount).join('\n') === spokenLine(E),
              `${what}: the live region said ${JSON.stringify(shown.spoken.slice(spokenCount))}`);
        spokenCount = shown.spoken.length;
    };
    await page.mouse.up();
    const down = t - 90;
    t = 90;
    await checkSettled(`down*${down}`, 'after a drag to 90 F');

    p = await at('humidity', 50);
    await page.touchscreen.tap(p.x, p.y);
    const left = h - 50;
    h = 50;
    await checkSettled(`left*${left}`, 'after a tap at 50 %');

    // Tab leaves the canvas for the panel (the program sees a key that changes nothing), and
    // Shift+Tab goes back.
    await page.evaluate(() => document.querySelector('canvas').focus());
    await pressAndCheck(['Tab'], 'after Tab');
    check(await page.evaluate(() => document.activeElement.id) === 'rules-panel',
          'Tab from the canvas does not reach the rules panel');
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    await waitForProgram(page);
    keys.push('tab');
    check(await page.evaluate(() => document.activeElement === document.querySelector('canvas')),
          'Shift+Tab from the panel does not go back to the canvas');
    await expectFrame(page, keys, 'after Shift+Tab: canvas');

    // The panel goes beside the picture when its 30rem (480 pixels) fit in the width that the
    // picture's window-wide scale leaves, and below it otherwise: 1120 = 640 + 480 just fits,
    // 1400 leaves 1400 - 1280 = 120, and 1000 x 300 shrinks the picture to 400 x 300. The
    // picture is whole in the window, and moving the focus to a panel below it scrolls the page
    // to the panel.
    for (const [width, height, place] of [
             [1800, 1000, 'beside'], [1120, 1000, 'beside'], [1119, 1000, 'below'],
             [1400, 1000, 'below'], [2700, 1500, 'beside'], [1279, 2000, 'beside'],
             [1000, 300, 'beside'], [800, 360, 'below'], [800, 1000, 'below'],
             [360, 640, 'below']]) {
        await page.setViewport({width, height, hasTouch: true});
        await page.evaluate(() => window.scrollTo(0, 0));
        await nextFrame(page);
        const b = await boxes(page);
        const size = `in ${width} x ${height}`;
        const boxesText = `panel ${JSON.stringify(b.panel)}, canvas ${JSON.stringify(b.canvas)}`;
        check(b.canvas.left >= 0 && b.canvas.top >= 0 && b.canvas.right <= width &&
                  b.canvas.bottom <= height,
              `${size} the canvas is not whole in the window: ${boxesText}`);
        if (place === 'beside') {
            check(b.panel.left >= b.canvas.right && b.panel.right <= width && b.panel.top >= 0 &&
                      b.panel.bottom <= height,
                  `${size} the panel is not beside the canvas: ${boxesText}`);
        } else {
            check(b.panel.top >= b.canvas.bottom && b.panel.left >= 0 && b.panel.right <= width,
                  `${size} the panel is not below the canvas: ${boxesText}`);
            const reached = await page.evaluate(() => {
                const panel = document.getElementById('rules-panel');
                panel.focus();
                const top = panel.getBoundingClientRect().top;
                document.querySelector('canvas').focus({preventScroll: true});
                return top;
            });
            // Layout positions are fractions of a CSS pixel, which differ with the fonts installed.
            check(reached > -0.5 && reached < height,
                  `${size} the focus on the panel leaves it at ${reached}, outside the window`);
        }
        if (width === 1800)
            await runAxe(page, 'page with the panel beside the picture');
        if (width === 1400)
            await runAxe(page, 'page with the panel below the picture');
    }
    await page.screenshot({path: path.join(workDir, 'page-narrow.png'), fullPage: true});
    await runAxe(page, 'narrow page with the panel below the picture');
    await expectFrame(page, keys, 'on a narrow page: canvas');
    await page.close();
}

const parts = {keys: testKeys, input: testInput, pointer: testPointer, panel: testPanel};
fs.mkdirSync(workDir, {recursive: true});
const {server, port} = await startServer(pageDir);
const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: path.join(workDir, 'profile'),
    args: ['--no-sandbox', '--no-first-run', '--disable-extensions'],
});
try {
    await parts[part](browser, port);
} catch (error) {
    check(false, `${part}: ${error.stack || error}`);
} finally {
    await browser.close();
    server.kill();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
