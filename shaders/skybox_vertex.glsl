#version 330 core
layout (location = 0) in vec3 aPos;

uniform mat4 view;       // rotation only
uniform mat4 projection;

out vec3 TexCoords;

void main()
{
    TexCoords = aPos;
    vec4 position = projection * view * vec4(aPos, 1.0);
    // Depth 1, the far plane: the sky lies behind everything.
    gl_Position = position.xyww;
}
