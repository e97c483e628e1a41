#!/usr/bin/python3
"""Reads documents back through UNO for the tests, from an office listening on a pipe.

uno_probe.py PIPE docs       every open text document: its text, the colours and shadow flags
                             of its text portions, the bold words
uno_probe.py PIPE read FILE  a file loaded hidden: its text and bold words
Prints one JSON object.
"""
import json
import os
import sys

import uno
from com.sun.star.beans import PropertyValue


def connect(pipe):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
    return ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)


def describe(doc):
    colours, shadows, bold = set(), set(), []
    paragraphs = doc.getText().createEnumeration()
    while paragraphs.hasMoreElements():
        paragraph = paragraphs.nextElement()
        if not paragraph.supportsService("com.sun.star.text.Paragraph"):
            continue
        portions = paragraph.createEnumeration()
        while portions.hasMoreElements():
            portion = portions.nextElement()
            if not portion.getString():
                continue
            colours.add(portion.CharColor)
            shadows.add(bool(portion.CharShadowed))
            if portion.CharWeight > 100:
                bold.append(portion.getString())
    return {"text": doc.getText().getString(), "colours": sorted(colours), "shadowed": sorted(shadows), "bold": bold}


def main():
    desktop = connect(sys.argv[1])
    if sys.argv[2] == "docs":
        found = []
        components = desktop.getComponents().createEnumeration()
        while components.hasMoreElements():
            doc = components.nextElement()
            if doc.supportsService("com.sun.star.text.TextDocument"):
                found.append(describe(doc))
        print(json.dumps({"documents": found}))
    else:
        hidden = PropertyValue()
        hidden.Name, hidden.Value = "Hidden", True
        url = uno.systemPathToFileUrl(os.path.abspath(sys.argv[3]))
        doc = desktop.loadComponentFromURL(url, "_blank", 0, (hidden,))
        try:
            print(json.dumps(describe(doc)))
        finally:
            doc.close(True)


main()
