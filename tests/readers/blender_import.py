# Imports a material file of Corvane's with Blender's own importer and checks
# that every texture the file names is wired where that importer puts it.
# Run: blender -b --factory-startup --python blender_import.py -- ZIP WORK FILE.gltf|FILE.usda
import json
import os
import sys

import bpy

path = sys.argv[sys.argv.index("--") + 1:][2]
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def image_behind(socket, via=None):
    """The file and colour space of the image behind `socket`, through a `via` node if given."""
    node = socket.links[0].from_node if socket.is_linked else None
    if via is not None:
        if node is None or node.type != via:
            return None
        entry = node.inputs["Color"]
        node = entry.links[0].from_node if entry.is_linked else None
    if node is None or node.type != "TEX_IMAGE" or node.image is None:
        return None
    return os.path.basename(node.image.filepath), node.image.colorspace_settings.name


for thing in list(bpy.data.objects):
    bpy.data.objects.remove(thing)

if path.endswith(".gltf"):
    # Debian 12's numpy has no numpy.bool, which this importer still uses.
    import numpy
    if "bool" not in numpy.__dict__:
        numpy.bool = bool
    bpy.ops.import_scene.gltf(filepath=path)
    gltf = json.load(open(path, encoding="utf-8"))
    uri = lambda info: gltf["images"][gltf["textures"][info["index"]]["source"]]["uri"]
    slots = gltf["materials"][0]
    pbr = slots["pbrMetallicRoughness"]
    plane = next(o for o in bpy.data.objects if o.type == "MESH")
    material = plane.active_material
    nodes = material.node_tree.nodes
    surface = next(n for n in nodes if n.type == "BSDF_PRINCIPLED")
    check(image_behind(surface.inputs["Base Color"]) == (uri(pbr["baseColorTexture"]), "sRGB"), "Base Color is the base colour (sRGB)")
    check(image_behind(surface.inputs["Normal"], "NORMAL_MAP") == (uri(slots["normalTexture"]), "Non-Color"),
          "Normal comes from the normal map through a Normal Map node")
    for socket, channel in (("Roughness", "Green"), ("Metallic", "Blue")):
        link = surface.inputs[socket].links[0] if surface.inputs[socket].is_linked else None
        ok = link is not None and link.from_node.type == "SEPARATE_COLOR" and link.from_socket.name == channel
        check(ok and image_behind(link.from_node.inputs["Color"]) == (uri(pbr["metallicRoughnessTexture"]), "Non-Color"),
              f"{socket} is the packed file's {channel.lower()}")
    group = next((n for n in nodes if n.type == "GROUP" and "Occlusion" in n.inputs), None)
    link = group.inputs["Occlusion"].links[0] if group and group.inputs["Occlusion"].is_linked else None
    check(link is not None and link.from_socket.name == "Red" and
          image_behind(link.from_node.inputs["Color"]) == (uri(slots["occlusionTexture"]), "Non-Color"),
          "the glTF Settings group's Occlusion is the packed file's red")
elif not bpy.app.build_options.usd:
    print("skipped: this Blender is built without USD")
else:
    bpy.ops.wm.usd_import(filepath=path)
    plane = next(o for o in bpy.data.objects if o.type == "MESH")
    surface = next(n for n in plane.active_material.node_tree.nodes if n.type == "BSDF_PRINCIPLED")
    for socket in ("Base Color", "Roughness"):
        check(image_behind(surface.inputs[socket]) is not None, f"{socket} has a texture")
    check(image_behind(surface.inputs["Normal"], "NORMAL_MAP") is not None, "Normal comes through a Normal Map node")

if failures:
    print(f"{len(failures)} failed")
    sys.exit(1)
print("import test passed")
