#!/usr/bin/python3
"""Hand-made office documents for the LibreOffice tests.

  make_documents.py linked-odt OUT URL     an .odt whose picture is only linked (URL)
  make_documents.py linked-docx OUT URL    a .docx whose picture is only linked (URL)
  make_documents.py embedded-odt OUT       an .odt with a picture inside it
  make_documents.py inflating-docx OUT MB [stated]
                                           a .docx whose text inflates to about MB megabytes;
                                           with "stated" its headers claim 1000 bytes
"""
import struct
import sys
import zipfile
import zlib


def png():
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"\x00\xff\x00\x00")) + chunk(b"IEND", b""))


ODT_CONTENT = """<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:xlink="http://www.w3.org/1999/xlink"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.2">
<office:body><office:text><text:p>Before<draw:frame draw:name="p1" text:anchor-type="as-char"
 svg:width="2cm" svg:height="2cm"><draw:image xlink:href="%s" xlink:type="simple" xlink:show="embed"
 xlink:actuate="onLoad"/></draw:frame>After</text:p></office:text></office:body></office:document-content>"""


def odt(out, href, picture=None):
    manifest = ('<?xml version="1.0" encoding="UTF-8"?><manifest:manifest '
                'xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">'
                '<manifest:file-entry manifest:full-path="/" '
                'manifest:media-type="application/vnd.oasis.opendocument.text"/>'
                '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>')
    if picture:
        manifest += '<manifest:file-entry manifest:full-path="%s" manifest:media-type="image/png"/>' % href
    manifest += "</manifest:manifest>"
    with zipfile.ZipFile(out, "w") as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.text")
        z.writestr("content.xml", ODT_CONTENT % href, compress_type=zipfile.ZIP_DEFLATED)
        z.writestr("META-INF/manifest.xml", manifest, compress_type=zipfile.ZIP_DEFLATED)
        if picture:
            z.writestr(href, picture)


TYPES = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
         '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
         '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
         '<Default Extension="xml" ContentType="application/xml"/>'
         '<Override PartName="/word/document.xml" '
         'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
RELS = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
        'officeDocument" Target="word/document.xml"/></Relationships>')
W = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
     'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
     'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
     'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
     'xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"')


def docx(out, body, document_rels=None, stated=None):
    document = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document %s><w:body>%s</w:body></w:document>'
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", TYPES)
        z.writestr("_rels/.rels", RELS)
        if document_rels:
            z.writestr("word/_rels/document.xml.rels", document_rels)
        z.writestr("word/document.xml", document % (W, body))
    if stated is not None:
        state_sizes(out, stated)


def state_sizes(path, size):
    """Writes size as every entry's inflated size in the local and central headers."""
    data = bytearray(open(path, "rb").read())
    at = 0
    while True:
        at = data.find(b"PK\x03\x04", at)
        if at < 0:
            break
        data[at + 22:at + 26] = struct.pack("<I", size)
        at += 4
    at = 0
    while True:
        at = data.find(b"PK\x01\x02", at)
        if at < 0:
            break
        data[at + 24:at + 28] = struct.pack("<I", size)
        at += 4
    open(path, "wb").write(bytes(data))


def linked_docx(out, url):
    rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId5" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" '
            'Target="%s" TargetMode="External"/></Relationships>' % url)
    body = ('<w:p><w:r><w:t>Before</w:t></w:r><w:r><w:drawing><wp:inline><wp:extent cx="720000" cy="720000"/>'
            '<wp:docPr id="1" name="p1"/><a:graphic><a:graphicData '
            'uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic><pic:nvPicPr>'
            '<pic:cNvPr id="1" name="p1"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:link="rId5"/>'
            '<a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/>'
            '<a:ext cx="720000" cy="720000"/></a:xfrm><a:prstGeom prst="rect"/></pic:spPr></pic:pic>'
            '</a:graphicData></a:graphic></wp:inline></w:drawing></w:r><w:r><w:t>After</w:t></w:r></w:p>')
    docx(out, body, rels)


def inflating_docx(out, megabytes, stated):
    # One paragraph, then a comment of blanks that inflates to the size asked for.
    body = "<w:p><w:r><w:t>Inflated</w:t></w:r></w:p><!--%s-->" % (" " * (megabytes * 1024 * 1024))
    docx(out, body, stated=1000 if stated else None)


if __name__ == "__main__":
    kind, out = sys.argv[1], sys.argv[2]
    if kind == "linked-odt":
        odt(out, sys.argv[3])
    elif kind == "linked-docx":
        linked_docx(out, sys.argv[3])
    elif kind == "embedded-odt":
        odt(out, "Pictures/p.png", png())
    elif kind == "inflating-docx":
        inflating_docx(out, int(sys.argv[3]), len(sys.argv) > 4 and sys.argv[4] == "stated")
    else:
        sys.exit("unknown kind " + kind)
