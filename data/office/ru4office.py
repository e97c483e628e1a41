#!/usr/bin/python3
"""RU4's bridge to LibreOffice, started once per run by the program.

Requests arrive on standard input, one JSON object per line; every request gets one JSON answer
line on standard output ({"ok": true, ...} or {"ok": false, "error": "..."}), possibly preceded
by progress lines ({"progress": 40}). Document text travels inside these lines, never on a
command line.

Two offices are used:
- the conversion office: a headless LibreOffice in a private profile folder, so that a
  LibreOffice the user has open is not disturbed; started at the first conversion and kept
  until the program ends;
- the desktop office: the LibreOffice the user sees (started visible, or joined when it already
  runs), which receives the exported documents and stays open after the program ends.

The first line of input configures the helper:
  {"soffice": path, "profile": folder, "pipe": name,
   "desktop": {"pipe": name, "headless": bool, "profile": folder or null},
   "memory": bytes of address space the conversion office may use (0: no limit)}

A conversion request may carry "maxInflated" (an archive input, such as .docx or .odt, whose
parts inflate to more bytes is refused before the office sees it) and "seconds" (the office is
killed when the conversion takes longer, and started afresh for the next one).
"""

import json
import os
import resource
import signal
import subprocess
import sys
import threading
import time
import zipfile
import zlib

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.connection import NoConnectException

START_TIMEOUT = 120.0

# Export filters by the extension of the target.
EXPORT_FILTERS = {
    ".doc": "MS Word 97",
    ".docx": "MS Word 2007 XML",
    ".docm": "MS Word 2007 XML VBA",
    ".odt": "writer8",
    ".rtf": "Rich Text Format",
}


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def file_url(path):
    return uno.systemPathToFileUrl(os.path.abspath(path))


class Office:
    """One LibreOffice process reached over a named pipe."""

    def __init__(self, soffice, pipe, profile, headless, memory=0):
        self.soffice = soffice
        self.pipe = pipe
        self.profile = profile
        self.headless = headless
        self.memory = memory  # address space limit of the office started here, 0: none
        self.process = None
        self.context = None
        self.manager = None
        self.creations = 0  # how many times the service manager was created

    def arguments(self):
        args = [self.soffice, "--nologo", "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % self.pipe]
        if self.headless:
            args[1:1] = ["--headless", "--invisible", "--nodefault", "--norestore", "--nolockcheck"]
        # The user's own office keeps its document recovery and lock checks.
        if self.profile:
            args.append("-env:UserInstallation=" + file_url(self.profile))
        return args

    def resolve(self):
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        return resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % self.pipe)

    def connect(self):
        """Returns True when the service manager was created by this call."""
        if self.manager is not None:
            try:
                self.manager.getAvailableServiceNames()
                return False
            except Exception:
                self.context = self.manager = None  # the office went away; start it again
        try:
            self.context = self.resolve()  # an office already listening on the pipe
        except NoConnectException:
            self.context = self.start()
        self.manager = self.context.ServiceManager
        self.creations += 1
        return True

    def start(self):
        if self.profile:
            os.makedirs(self.profile, mode=0o700, exist_ok=True)
        limit = self.memory

        def limit_memory():
            if limit > 0:
                resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

        self.process = subprocess.Popen(self.arguments(), stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        preexec_fn=limit_memory, start_new_session=True)
        deadline = time.monotonic() + START_TIMEOUT
        while True:
            try:
                return self.resolve()
            except NoConnectException:
                code = self.process.poll()
                # A second visible soffice hands its arguments to a running one and ends with
                # 0, so only a failure ends the wait early.
                if code not in (None, 0):
                    raise RuntimeError("LibreOffice ended with code %d while starting" % code)
                if time.monotonic() > deadline:
                    raise RuntimeError("LibreOffice did not answer within %d s" % START_TIMEOUT)
                time.sleep(0.1)

    def desktop(self):
        return self.manager.createInstance("com.sun.star.frame.Desktop")

    def kill(self):
        """Ends a hung office at once (its starter and the office it runs, a process group of
        their own); the next connect starts a new one."""
        if self.process is not None:
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except OSError:
                pass

    def block_linked_content(self):
        """Documents loaded here fetch nothing they only link to (pictures on a server or on
        this machine): the office's own rule for documents outside trusted locations."""
        provider = self.manager.createInstance("com.sun.star.configuration.ConfigurationProvider")
        access = provider.createInstanceWithArguments(
            "com.sun.star.configuration.ConfigurationUpdateAccess",
            (prop("nodepath", "/org.openoffice.Office.Common/Security/Scripting"),))
        if not access.getPropertyValue("BlockUntrustedRefererLinks"):
            access.setPropertyValue("BlockUntrustedRefererLinks", True)
            access.commitChanges()

    def discard(self):
        """Forgets an office that was killed, without a word to it, once all of it is gone
        (so that the next start does not reach a dying office on the same pipe)."""
        self.kill()
        if self.process is not None:
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                pass
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline:
                try:
                    os.killpg(self.process.pid, 0)
                except OSError:
                    break
                time.sleep(0.05)
        self.manager = self.context = self.process = None

    def stop(self):
        if self.manager is not None:
            try:
                self.desktop().terminate()
            except Exception:
                pass  # a terminating office drops the bridge while answering
        if self.process is not None:
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.kill()
                self.process.wait()
        self.manager = self.context = self.process = None


class Helper:
    def __init__(self, setup):
        desktop = setup.get("desktop") or {}
        self.converter = Office(setup["soffice"], setup["pipe"], setup["profile"], True, int(setup.get("memory") or 0))
        self.visible = Office(setup["soffice"], desktop.get("pipe", setup["pipe"] + "-desktop"),
                              desktop.get("profile"), bool(desktop.get("headless", False)))
        # A desktop office in a profile of our own (tests, a machine without a desktop) ends
        # with the helper; the user's own office stays open.
        self.stop_visible = bool(desktop.get("profile"))
        self.document = None  # the office document most recently created by an export

    # --- conversions ---------------------------------------------------------------------

    def load_hidden(self, path):
        if self.converter.connect():
            self.converter.block_linked_content()
        # Files to convert come from anywhere: no macros run and no linked content is fetched.
        props = (prop("Hidden", True), prop("ReadOnly", True), prop("MacroExecutionMode", 0),
                 prop("UpdateDocMode", 0))
        doc = self.converter.desktop().loadComponentFromURL(file_url(path), "_blank", 0, props)
        if doc is None:
            raise RuntimeError("LibreOffice cannot read this file")
        return doc

    def convert(self, request):
        source, target = request["in"], request["out"]
        extension = os.path.splitext(request.get("as") or target)[1].lower()
        if extension not in EXPORT_FILTERS:
            raise RuntimeError("no export filter for %s" % extension)
        check_inflated_size(source, int(request.get("maxInflated") or 0))
        seconds = float(request.get("seconds") or 0)
        expired = threading.Event()

        def expire():
            expired.set()
            self.converter.kill()

        timer = threading.Timer(seconds, expire) if seconds > 0 else None
        if timer is not None:
            timer.daemon = True
            timer.start()
        try:
            doc = self.load_hidden(source)
            try:
                if not doc.supportsService("com.sun.star.text.TextDocument"):
                    raise RuntimeError("not a text document")
                replace_linked_graphics(doc)
                progress(60)
                # Past the deadline (an office started afresh meanwhile) nothing is written.
                if expired.is_set():
                    raise RuntimeError("deadline")
                doc.storeToURL(file_url(target), (prop("FilterName", EXPORT_FILTERS[extension]), prop("Overwrite", True)))
                progress(90)
            finally:
                try:
                    doc.close(True)
                except Exception:
                    if not expired.is_set():
                        raise
        except Exception:
            if expired.is_set():
                self.converter.discard()
                raise RuntimeError("the conversion took longer than %g s; LibreOffice was stopped and "
                                   "starts afresh for the next conversion" % seconds)
            raise
        finally:
            if timer is not None:
                timer.cancel()
        if expired.is_set():
            self.converter.discard()
            raise RuntimeError("the conversion took longer than %g s; LibreOffice was stopped and "
                               "starts afresh for the next conversion" % seconds)
        return {}

    # --- exports to the desktop office ---------------------------------------------------

    def Connect(self):
        """Creates the service manager at the first export; later exports reuse it."""
        return self.visible.connect()

    def CreateDocument(self):
        desktop = self.visible.manager.createInstance("com.sun.star.frame.Desktop")
        self.document = desktop.loadComponentFromURL("private:factory/swriter", "_blank", 0, ())
        if self.document is None:
            raise RuntimeError("LibreOffice Writer cannot create a text document")

    def InsertText(self, plain):
        text = self.document.getText()
        cursor = text.createTextCursor()
        cursor.setPropertyValue("CharColor", 0)
        cursor.setPropertyValue("CharShadowed", False)
        text.insertString(cursor, plain, False)
        text.insertControlCharacter(cursor, 0, False)  # PARAGRAPH_BREAK

    def office_text(self, request):
        created = self.Connect()
        self.CreateDocument()
        self.InsertText(request["text"])
        return {"createdManager": created, "managers": self.visible.creations}

    def writer_rtf(self, request):
        created = self.visible.connect()
        desktop = self.visible.desktop()
        # As a template: a new untitled document holding the file's content.
        doc = desktop.loadComponentFromURL(file_url(request["rtf"]), "_blank", 0, (prop("AsTemplate", True),))
        if doc is None:
            raise RuntimeError("LibreOffice Writer cannot read the document")
        return {"createdManager": created, "managers": self.visible.creations}

    def stop(self):
        self.converter.stop()
        if self.stop_visible:
            self.visible.stop()


def check_inflated_size(path, limit):
    """Refuses an archive (a .docx, an .odt: zip) whose parts inflate to more than limit bytes.
    The parts are inflated here, counting, so sizes the archive states falsely do not count."""
    if limit <= 0:
        return
    with open(path, "rb") as f:
        if f.read(2) != b"PK":
            return  # not an archive: nothing is inflated
    try:
        archive = zipfile.ZipFile(path)
    except (zipfile.BadZipFile, OSError, ValueError) as e:
        raise RuntimeError("the archive cannot be read (%s)" % e)
    too_large = RuntimeError("the document inflates to more than %d MB; it is not converted" % (limit // (1024 * 1024)))
    total = 0
    with archive:
        entries = archive.infolist()
        if sum(max(0, e.file_size) for e in entries) > limit:
            raise too_large
        with open(path, "rb") as raw:
            for entry in entries:
                total += inflated_size(raw, entry, limit - total)
                if total > limit:
                    raise too_large


def inflated_size(raw, entry, room):
    """The bytes entry inflates to, counting no further than room + 1."""
    raw.seek(entry.header_offset)
    header = raw.read(30)
    if len(header) != 30 or header[:4] != b"PK\x03\x04":
        raise RuntimeError("the archive is damaged")
    name_length = int.from_bytes(header[26:28], "little")
    extra_length = int.from_bytes(header[28:30], "little")
    raw.seek(entry.header_offset + 30 + name_length + extra_length)
    remaining = entry.compress_size
    if entry.compress_type == zipfile.ZIP_STORED:
        return remaining
    if entry.compress_type != zipfile.ZIP_DEFLATED:
        raise RuntimeError("the archive uses a compression LibreOffice does not read")
    inflater = zlib.decompressobj(-15)
    produced = 0
    while remaining > 0 and not inflater.eof:
        chunk = raw.read(min(remaining, 65536))
        if not chunk:
            break
        remaining -= len(chunk)
        data = chunk
        while data and produced <= room:
            out = inflater.decompress(data, 1 << 20)
            produced += len(out)
            data = inflater.unconsumed_tail
        if produced > room:
            break
    return produced


def replace_linked_graphics(doc):
    """Linked pictures were not fetched; each becomes a placeholder text that keeps its link."""
    graphics = doc.getGraphicObjects()
    for name in list(graphics.getElementNames()):
        frame = graphics.getByName(name)
        graphic = frame.getPropertyValue("Graphic")
        if graphic is None:
            continue
        info = graphic.getPropertySetInfo()
        linked = info.hasPropertyByName("Linked") and graphic.getPropertyValue("Linked")
        url = graphic.getPropertyValue("OriginURL") if info.hasPropertyByName("OriginURL") else ""
        if not linked or not url:
            continue
        anchor = frame.getAnchor()
        cursor = anchor.getText().createTextCursorByRange(anchor.getStart())
        cursor.setString("[" + url + "]")
        cursor.setPropertyValue("HyperLinkURL", url)
        frame.dispose()


def progress(percent):
    sys.stdout.write(json.dumps({"progress": percent}) + "\n")
    sys.stdout.flush()


def main():
    line = sys.stdin.readline()
    if not line:
        return
    helper = Helper(json.loads(line))
    handlers = {"convert": helper.convert, "officeText": helper.office_text, "writerRtf": helper.writer_rtf}
    sys.stdout.write(json.dumps({"ok": True, "ready": True}) + "\n")
    sys.stdout.flush()
    try:
        for line in sys.stdin:
            if not line.strip():
                continue
            try:
                request = json.loads(line)
                handler = handlers.get(request.get("op"))
                if handler is None:
                    raise RuntimeError("unknown request %r" % request.get("op"))
                answer = {"ok": True}
                answer.update(handler(request))
            except Exception as e:  # reported to the program, which shows it
                message = getattr(e, "Message", "") or str(e) or type(e).__name__
                answer = {"ok": False, "error": message}
            sys.stdout.write(json.dumps(answer) + "\n")
            sys.stdout.flush()
    finally:
        helper.stop()


if __name__ == "__main__":
    main()
