# The names corvane-bake writes, as Blender 3.4's Node Wrangler takes them:
# its own Principled Setup (the add-on as Blender ships it) runs on each file
# of every naming, and the socket it wires that file to is the one the
# README promises. The source is called brick_colour, whose words match no
# socket: the map's own words must do it.
# Run: blender -b --factory-startup --python node_wrangler_test.py -- ADDON_ZIP WORK_DIR
import os
import subprocess
import sys

import addon_utils
import bpy

work = sys.argv[sys.argv.index("--") + 1:][1]
bake = os.environ["CORVANE_BAKE"]
addon_utils.enable("node_wrangler", default_set=True)
import node_wrangler  # noqa: E402  (enabled just above)

# What each file is for, by naming: the socket Node Wrangler must wire it to
# ("Normal (bump)" through a Bump node, "Ambient Occlusion" its own unlinked
# texture), or None for a file it is to leave out.
DISP, BASE, ROUGH, NORMAL, BUMP, AO = "Displacement", "Base Color", "Roughness", "Normal", "Normal (bump)", "Ambient Occlusion"
EXPECTED = {
    "plain": {"ambient-occlusion-map.png": AO, "height-map.png": DISP, "normal-map.png": NORMAL, "bump-map.png": BUMP,
              "roughness-map.png": ROUGH, "cavity-map.png": None, "base-color-map.png": BASE, "orm-map.png": None,
              "mask-map.png": None},
    "engine": {"brick_colour_ao.png": AO, "brick_colour_height.png": DISP, "brick_colour_normal.png": NORMAL,
               "brick_colour_bump.png": BUMP, "brick_colour_roughness.png": ROUGH, "brick_colour_cavity.png": None,
               "brick_colour_color.png": BASE, "brick_colour_orm.png": None, "brick_colour_MaskMap.png": None},
    "polyhaven": {"brick_colour_ao.png": AO, "brick_colour_disp.png": DISP, "brick_colour_nor_gl.png": NORMAL,
                  "brick_colour_bump.png": BUMP, "brick_colour_rough.png": ROUGH, "brick_colour_cavity.png": None,
                  "brick_colour_diff.png": BASE, "brick_colour_arm.png": None, "brick_colour_MaskMap.png": None},
    "ambientcg": {"brick_colour_AmbientOcclusion.png": AO, "brick_colour_Displacement.png": DISP,
                  "brick_colour_NormalGL.png": NORMAL, "brick_colour_NormalDX.png": NORMAL, "brick_colour_Bump.png": BUMP,
                  "brick_colour_Roughness.png": ROUGH, "brick_colour_Cavity.png": None, "brick_colour_Color.png": BASE,
                  "brick_colour_ORM.png": None, "brick_colour_MaskMap.png": None},
    # Unreal's short suffixes are for Unreal; only the occlusion's is a word Node Wrangler knows.
    "unreal": {"T_brick_colour_AO.png": AO, "T_brick_colour_H.png": None, "T_brick_colour_N.png": None,
               "T_brick_colour_B.png": None, "T_brick_colour_R.png": None, "T_brick_colour_C.png": None,
               "T_brick_colour_BC.png": None, "T_brick_colour_ORM.png": None, "T_brick_colour_MaskMap.png": None},
}
EXPECTED["--name {source}_{suffix}"] = EXPECTED["engine"]
failures = []

# A small source, written by Blender itself.
picture = bpy.data.images.new("brick_colour", 8, 8)
picture.filepath_raw = os.path.join(work, "brick_colour.png")
picture.file_format = "PNG"
picture.save()


class Choice:
    """What Node Wrangler's file browser hands its operator: a folder and file names."""

    def __init__(self, directory, names):
        self.directory = directory + os.sep
        self.files = [type("File", (), {"name": name})() for name in names]
        self.relative_path = False
        self.reports = []

    def report(self, kind, text):
        self.reports.append(text)


class Editor:
    """The Shader Editor's context, which Node Wrangler reads its tree and preferences from."""

    def __init__(self, tree):
        self.space_data = type("Space", (), {"node_tree": tree, "edit_tree": tree, "tree_type": "ShaderNodeTree"})()
        self.active_node = tree.nodes.active
        self.preferences = bpy.context.preferences


def socket_of(directory, name):
    material = bpy.data.materials.new("check")
    material.use_nodes = True
    tree = material.node_tree
    tree.nodes.active = next(n for n in tree.nodes if n.type == "BSDF_PRINCIPLED")
    node_wrangler.NWAddPrincipledSetup.execute(Choice(directory, [name]), Editor(tree))
    images = [n for n in tree.nodes if n.type == "TEX_IMAGE"]
    found = None
    for image in images:
        if image.label == "Ambient Occlusion":
            found = AO
        for link in image.outputs["Color"].links:
            target = link.to_node
            if target.type == "BSDF_PRINCIPLED":
                found = link.to_socket.name
            elif target.type == "NORMAL_MAP":
                found = NORMAL
            elif target.type == "BUMP":
                found = BUMP
            elif target.type == "DISPLACEMENT":
                found = DISP
    bpy.data.materials.remove(material)
    return found


for naming, expected in EXPECTED.items():
    folder = os.path.join(work, naming.replace(" ", "_").replace("{", "").replace("}", "").lstrip("-"))
    flags = naming.split(" ", 1) if naming.startswith("--") else ["--naming", naming]
    subprocess.run([bake, "-q", *flags, "--base-colour", "--orm", "--mask-map", "-o", folder,
                    os.path.join(work, "brick_colour.png")], check=True)
    written = sorted(os.listdir(folder))
    if written != sorted(expected):
        failures.append(f"{naming}: corvane-bake wrote {written}, the table lists {sorted(expected)}")
        continue
    for name in written:
        got = socket_of(folder, name)
        line = f"{naming}: {name} → {got or 'left out'}"
        print(("ok   " if got == expected[name] else "FAIL ") + line)
        if got != expected[name]:
            failures.append(f"{line}, not {expected[name] or 'left out'}")

if failures:
    for failure in failures:
        print("FAIL " + failure)
    print(f"{len(failures)} failed")
    sys.exit(1)
print("Node Wrangler test passed")
